#pragma once
// The main window on a fresh Windows directory and program folder, with the scripted user
// services and the manager route's messages recorded.
#include "app/piano.h"

#include "access/emu8000.h"
#include "app/capturebox.h"
#include "controls/label3d.h"
#include "controls/lbleffct.h"
#include "controls/newslide.h"
#include "controls/newspin.h"
#include "keyboard/manualrows.h"
#include "platform/qt/qtuserservices.h"
#include "platform/windows/inifile.h"
#include "platform/windows/midiout.h"
#include "platform/windows/savefailures.h"
#include "station/devicelist.h"
#include "station/messagedlgnocapture.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using Messages = std::vector<std::uint32_t>;

inline const fs::path kShippedIni = fs::path(MERIDOLA_SOURCE_DIR) / "app" / "MERIDOLA.INI";

class PianoWindow : public ::testing::Test {
protected:
    testsupport::TempWindowsDirectory windir;
    fs::path program_dir = testsupport::MakeTempFolder("meridola-program");
    testsupport::ScriptedUserServices user;
    Messages sent; // what went out on the manager route
    Messages start_messages;
    std::unique_ptr<app::TfrmPiano> window;
    QLineEdit* edit = nullptr; // a control that takes the focus and shows what it was typed

    void SetUp() override {
        platform::SetUserServices(&user);
        platform::UnloadMidiDrivers(); // the drivers of this test's Windows directory
        platform::TakeSaveFailures();  // what an earlier test could not save is not this one's
        fs::copy_file(kShippedIni, program_dir / "MERIDOLA.INI");
    }
    void TearDown() override {
        window.reset();
        platform::UnloadMidiDrivers();
        platform::SetUserServices(nullptr);
        fs::remove_all(program_dir);
    }

    void Start() {
        app::TfrmPiano::Options options;
        options.program_dir = program_dir.string() + "/";
        options.manager_sender = [this](std::uint32_t m) { sent.push_back(m); };
        window = std::make_unique<app::TfrmPiano>(std::move(options));
        if (window->StartFailed())
            return;
        edit = new QLineEdit(window.get());
        edit->setGeometry(320, 30, 100, 20);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        start_messages = sent;
        sent.clear();
    }
    void Stop() { window.reset(); }

    // A key as the window system delivers it: to the top-level window first.
    void Send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}, bool auto_repeat = false) {
        QKeyEvent event(type, key, modifiers, text, auto_repeat);
        QApplication::sendEvent(window->windowHandle(), &event);
    }
    void Press(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Send(QEvent::KeyPress, key, modifiers, text);
        Send(QEvent::KeyRelease, key, modifiers, text);
    }
    // The user steps through a drop-down list with the arrow keys to entry `index`; each step
    // is a choice, as in the system's own lists.
    void Pick(QComboBox* list, int index) {
        list->setFocus();
        while (list->currentIndex() != index) {
            const int before = list->currentIndex();
            Send(QEvent::KeyPress, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
            if (list->currentIndex() == before)
                break;
        }
        edit->setFocus();
    }
    platform::TIniFile MeridolaIni() const {
        return platform::TIniFile((program_dir / "MERIDOLA.INI").string());
    }
};
