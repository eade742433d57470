#pragma once
// The mixer group alone on a page, over a context of its own, with the chip's ports recorded,
// the scripted user services, the shared name dialog and a fresh program folder.
#include "mixer/mixerpanel.h"

#include "access/emu8000.h"
#include "controls/newslide.h"
#include "controls/newspin.h"
#include "station/context.h"
#include "station/frmname.h"
#include "station/midiout.h"
#include "tests/support/recordingbus.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::EmuRegisterWrite;
using testsupport::MixerRegisterWrite;
using Mixes = std::vector<MixerRegisterWrite>;

class MixerGroup : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    fs::path program_dir = testsupport::MakeTempFolder("meridola-mixer");
    testsupport::ScriptedUserServices user;
    station::MidiOutput midi{[](std::uint32_t) {}};
    std::unique_ptr<testsupport::RecordingBus> bus = std::make_unique<testsupport::RecordingBus>();
    station::AppContext ctx{midi, *bus};
    std::unique_ptr<QWidget> page;
    std::unique_ptr<station::TfrmEfx> dialog;
    std::unique_ptr<mixer::MixerPanel> panel;
    bool capture_box = true;
    // What the capture switch was while the name dialog was open.
    std::optional<bool> capture_in_dialog;

    void SetUp() override {
        platform::SetUserServices(&user);
        ctx.ProgramDir = program_dir.string() + "/";
        ctx.CaptureCheckBoxChecked = [this] { return capture_box; };
        ctx.CaptureKeys = true;
        page = std::make_unique<QWidget>();
        page->resize(474, 266);
        dialog = std::make_unique<station::TfrmEfx>();
        ctx.frmEfx = dialog.get();
        panel = std::make_unique<mixer::MixerPanel>(ctx, page.get());
        page->show();
    }
    void TearDown() override {
        panel.reset();
        dialog.reset();
        page.reset();
        platform::SetUserServices(nullptr);
        fs::remove_all(program_dir);
    }

    fs::path MixerDat() const { return program_dir / "MIXER.DAT"; }

    // What the access layer writes for an equalizer setting, on the same bus from an engine of
    // its own; the bus is cleared first.
    std::vector<testsupport::EmuRegisterWrite> EqualizerWrites(int bass, int treble) {
        bus->Clear();
        awe::CardPorts ports(*bus);
        awe::EffectsEngine(ports).ApplyEmuEqualizer(bass, treble);
        return bus->EmuWrites();
    }
    std::string MixerDatBytes() const { return testsupport::ReadFile(MixerDat()); }

    // One MIXER.DAT record.
    static std::string Record(const std::string& name, std::array<std::uint8_t, 8> values,
                              int length = -1) {
        std::string r(24, '\0');
        r[0] = static_cast<char>(length < 0 ? name.size() : length);
        r.replace(1, std::min<std::size_t>(name.size(), 15), name.substr(0, 15));
        for (int i = 0; i < 8; ++i)
            r[16 + i] = static_cast<char>(values[i]);
        return r;
    }
    void LoadFile(const std::string& bytes) {
        testsupport::WriteFile(MixerDat(), bytes);
        panel->LoadMixerPresets();
        bus->Clear();
    }

    // The next name dialog is answered: the name typed over the offered one, then OK or Cancel.
    void AnswerNameDialog(const QString& typed, bool ok = true) {
        QTimer::singleShot(0, [this, typed, ok] {
            ASSERT_TRUE(dialog->isVisible());
            capture_in_dialog = ctx.CaptureKeys;
            offered_name = dialog->efxName->text();
            QTest::keyClick(dialog->efxName, Qt::Key_A, Qt::ControlModifier);
            if (typed.isEmpty())
                QTest::keyClick(dialog->efxName, Qt::Key_Delete);
            else
                QTest::keyClicks(dialog->efxName, typed);
            QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
        });
    }
    QString offered_name;

    // A right click on `on` opens the group's menu; `action` is then chosen with the mouse.
    void OpenMenu(QWidget* on) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                on->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(on, &event);
        ASSERT_TRUE(QTest::qWaitFor([this] { return panel->MixerMenu->isVisible(); }));
    }
    void Choose(QAction* action) {
        OpenMenu(panel->cmbMixer);
        ASSERT_TRUE(action->isEnabled());
        const QPoint at = panel->MixerMenu->actionGeometry(action).center();
        QTest::mouseClick(panel->MixerMenu, Qt::LeftButton, {}, at);
        QTest::qWait(1);
    }
    // The user steps through the preset list with the arrow keys to entry `index`; each step
    // is a choice, as in the system's own lists.
    void Pick(int index) {
        QComboBox* list = panel->cmbMixer;
        while (list->currentIndex() != index) {
            const int before = list->currentIndex();
            QKeyEvent key(QEvent::KeyPress, before < index ? Qt::Key_Down : Qt::Key_Up,
                          Qt::NoModifier);
            QApplication::sendEvent(list, &key);
            if (list->currentIndex() == before)
                break;
        }
    }
    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < panel->cmbMixer->count(); ++i)
            names << panel->cmbMixer->itemText(i);
        return names;
    }
};
