#pragma once
// The "Effects manager" group on a page of its own, with a context built here, a fresh
// Windows directory and program folder, the scripted user services and every chip write
// recorded on the port bus.
#include "effects/effectsmanager.h"

#include "access/emu8000.h"
#include "controls/chklist.h"
#include "controls/newslide.h"
#include "controls/newspin.h"
#include "effects/variationfile.h"
#include "platform/windows/userservices.h"
#include "station/frmname.h"
#include "station/midiout.h"
#include "tests/support/recordingbus.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Gives P0 to P27, one name for each of the 28 reverb words, so a row's name tells its index.
inline std::vector<std::string> ParameterNames() {
    std::vector<std::string> names;
    for (int r = 0; r < 28; ++r)
        names.push_back("P" + std::to_string(r));
    return names;
}

// The last value written to each register of `table` since the bus was cleared, or nothing for
// a register that was not written.
template <std::size_t N>
std::vector<std::optional<std::uint32_t>>
LastWrites(const testsupport::RecordingBus& bus, const std::array<awe::RegisterAddress, N>& table) {
    std::vector<std::optional<std::uint32_t>> values(N);
    // Writes are taken in order, so a later one replaces an earlier one. Pointer and data port
    // must both match; the same pointer through another port is not counted.
    for (const auto& w : bus.EmuWrites())
        for (std::size_t i = 0; i < N; ++i)
            if (w.pointer == table[i].pointer && w.data_port == table[i].data_port)
                values[i] = w.value;
    return values;
}
// Every element is set, so a comparison with LastWrites fails if even one register was left
// unwritten.
inline std::vector<std::optional<std::uint32_t>> Expect(const awe::ReverbParameterBlock& b) {
    return {b.words.begin(), b.words.end()};
}
inline std::vector<std::optional<std::uint32_t>> Expect(const awe::ChorusParameterBlock& b) {
    // The words come before the dwords, which has to be the order of awe::kChorusRegisters for the
    // comparison to line up.
    std::vector<std::optional<std::uint32_t>> v(b.words.begin(), b.words.end());
    v.insert(v.end(), b.dwords.begin(), b.dwords.end());
    return v;
}

class EffectsPage : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    fs::path program_dir = testsupport::MakeTempFolder("meridola-effects");
    testsupport::ScriptedUserServices user;
    station::MidiOutput midi{[](std::uint32_t) {}};
    std::unique_ptr<testsupport::RecordingBus> bus = std::make_unique<testsupport::RecordingBus>();
    station::AppContext ctx{midi, *bus};
    bool capture_box = false;
    std::unique_ptr<QWidget> page;
    std::unique_ptr<station::TfrmEfx> dialog;
    std::unique_ptr<effects::EffectsManager> fx;

    void SetUp() override {
        platform::SetUserServices(&user);
        ctx.ProgramDir = program_dir.string() + "/";
        ctx.ReverbParameterNames = ParameterNames();
        ctx.CaptureCheckBoxChecked = [this] { return capture_box; };
    }
    void TearDown() override {
        fx.reset();
        dialog.reset();
        page.reset();
        platform::SetUserServices(nullptr);
        fs::remove_all(program_dir);
    }

    // The window's start-up steps for this page.
    void Start(int reverb = 0, int chorus = 0) {
        page = std::make_unique<QWidget>();
        page->resize(478, 268);
        dialog = std::make_unique<station::TfrmEfx>();
        ctx.frmEfx = dialog.get();
        fx = std::make_unique<effects::EffectsManager>(ctx, page.get());
        fx->CheckCaptureBox = [this] {
            capture_box = true;
            ctx.CaptureKeys = true;
        };
        // The selections have to be set before SelectVariations, and the custom files loaded
        // before it as well: index 8 names an entry only once a custom record is in the list.
        ctx.ReverbVariation = reverb;
        ctx.ChorusVariation = chorus;
        fx->LoadCustomVariations();
        fx->SelectVariations();
        fx->FillParameterRows();
        fx->ApplySelections();
        page->show();
        // Focus and mouse events need a window that is really on the display. A failure here
        // leaves only Start(), not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // From here on the bus holds only what the test itself causes.
        bus->Clear();
    }

    fs::path ReverbFile() const { return program_dir / "REVERB.DAT"; }
    fs::path ChorusFile() const { return program_dir / "CHORUS.DAT"; }
    effects::VariationFile Reverbs() const {
        return {ReverbFile(), effects::VariationKind::Reverb};
    }
    effects::VariationFile Choruses() const {
        return {ChorusFile(), effects::VariationKind::Chorus};
    }

    // Makes each word different, so a swapped or shifted word shows up: seed 0x0100 gives 0100,
    // 0211, 0322 and so on. The cast keeps the low 16 bits if the sum grows past them.
    static awe::ReverbParameterBlock Block(std::uint16_t seed) {
        awe::ReverbParameterBlock b;
        for (std::size_t i = 0; i < b.words.size(); ++i)
            b.words[i] = static_cast<std::uint16_t>(seed + 0x0111 * i);
        return b;
    }
    // Writes at index Count(), one past the last record, and so appends. Call it before Start(),
    // which reads the file.
    void AddReverb(const std::string& name, std::uint16_t seed) {
        const effects::VariationFile f = Reverbs();
        ASSERT_TRUE(f.Write(f.Count(), effects::EncodeReverb({name, Block(seed)})));
    }
    void AddChorus(const effects::ChorusVariation& v) {
        const effects::VariationFile f = Choruses();
        ASSERT_TRUE(f.Write(f.Count(), effects::EncodeChorus(v)));
    }

    // The user steps through a drop-down list with the arrow keys to entry `index`.
    static void Pick(QComboBox* list, int index) {
        list->setFocus();
        while (list->currentIndex() != index) {
            // A key press that moves nothing ends the loop; otherwise an index outside the list
            // would keep it running for ever.
            const int before = list->currentIndex();
            QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
            if (list->currentIndex() == before)
                break;
        }
    }
    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void ClickRow(int row) {
        controls::TcheckList* list = fx->RList;
        // The click goes to a position in the viewport, so the row must be scrolled into view
        // first.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    QString Row(int row) const { return fx->RList->item(row)->text(); }
    // Types into a spin field and leaves it, as the user does.
    static void Type(controls::TSpinEd* field, const QString& text) {
        field->setFocus(Qt::TabFocusReason);
        // With all the text selected, the first key replaces the old value instead of adding to
        // it.
        field->selectAll();
        QTest::keyClicks(field, text);
        field->clearFocus();
        QApplication::processEvents();
    }

    // What the dialog looked like while it was open. The defaults are the failing answers, with
    // capture on, no focus and not shown, so a dialog that never came cannot pass for a good one.
    struct NameDialogSeen {
        QString caption, label, name;
        bool capture_during = true;
        bool focus_in_name = false;
        bool shown = false;
    };
    // The next name dialog: the user types `name` (replacing the text) and presses Enter,
    // or Escape when `name` is nothing.
    std::shared_ptr<NameDialogSeen> AnswerName(std::optional<QString> name) {
        // Must be called before the click that opens the dialog, because a modal dialog holds up
        // that click until it closes. The timer fires inside the dialog's own event loop and polls
        // until the dialog is the active modal widget. The result is shared between the caller and
        // the timer, and is filled in only then.
        auto seen = std::make_shared<NameDialogSeen>();
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, timer, seen, name] {
            auto* d = qobject_cast<station::TfrmEfx*>(QApplication::activeModalWidget());
            if (!d)
                return;
            // Stopped before any key is sent, so that events handled during the typing cannot
            // start a second answer.
            timer->stop();
            timer->deleteLater();
            seen->shown = true;
            seen->caption = d->windowTitle();
            seen->label = d->efxLabel->text();
            seen->name = d->efxName->text();
            seen->capture_during = ctx.CaptureKeys;
            seen->focus_in_name = d->focusWidget() == d->efxName;
            if (!name) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            d->efxName->selectAll();
            QTest::keyClick(d->efxName, Qt::Key_Backspace);
            // Typed one key at a time; keys outside ASCII carry only their text.
            for (const QChar c : *name)
                QTest::sendKeyEvent(QTest::Click, d->efxName,
                                    c.unicode() < 0x80 ? Qt::Key(QChar(c).toUpper().unicode())
                                                       : Qt::Key_unknown,
                                    QString(c), Qt::NoModifier);
            QTest::keyClick(d->efxName, Qt::Key_Return);
        });
        timer->start();
        return seen;
    }
};
