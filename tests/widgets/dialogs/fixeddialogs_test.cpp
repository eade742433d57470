// The name dialog and the bank information dialog are fixed dialog boxes: what the window
// manager is told about them (the decoration hints and the size hints of their X11 windows)
// allows no resizing, no minimise and no maximise button, and a close box only on the bank
// information dialog. The main window keeps its size too, with minimise and close only.
#include "app/piano.h"
#include "banks/frmsbku.h"
#include "platform/windows/midiout.h"
#include "platform/windows/userservices.h"
#include "station/frmname.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"
#include "tests/support/xvfb.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A display and a QApplication on it, for the whole run (not while the tests are listed).
class X11Environment : public testing::Environment {
public:
    void SetUp() override {
        xvfb_ = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "test_fixed_dialogs";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        xvfb_.reset();
    }

private:
    std::unique_ptr<testsupport::Xvfb> xvfb_;
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const x11_environment =
    testing::AddGlobalTestEnvironment(new X11Environment);

// The window manager's decoration hints.
constexpr std::uint32_t kHintsFunctions = 1, kHintsDecorations = 2;
constexpr std::uint32_t kFunctionAll = 1, kFunctionResize = 2, kFunctionMinimize = 8,
                        kFunctionMaximize = 16, kFunctionClose = 32;
constexpr std::uint32_t kDecorAll = 1, kDecorResizeHandle = 4, kDecorTitle = 8, kDecorMinimize = 32,
                        kDecorMaximize = 64;
// Size hints: flags at 0, minimum size at 5 and 6, maximum size at 7 and 8.
constexpr std::uint32_t kSizeMin = 16, kSizeMax = 32;

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

std::vector<std::uint32_t> Property(WId window, xcb_atom_t atom) {
    xcb_connection_t* c = Connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window), atom, XCB_ATOM_ANY, 0, 32),
        nullptr);
    std::vector<std::uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_atom_t Atom(const char* name) {
    xcb_connection_t* c = Connection();
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

void ExpectFixedDialog(QWidget& dialog, QSize size, bool close_box, bool minimise_box = false) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::sync();
    const std::vector<std::uint32_t> hints = Property(dialog.winId(), Atom("_MOTIF_WM_HINTS"));
    ASSERT_GE(hints.size(), 3u);
    // Both fields stated: a missing one means "whatever the manager does by default".
    EXPECT_EQ(hints[0] & (kHintsFunctions | kHintsDecorations),
              kHintsFunctions | kHintsDecorations);
    const std::uint32_t functions = hints[1], decorations = hints[2];
    EXPECT_EQ(functions & (kFunctionAll | kFunctionResize | kFunctionMaximize), 0u);
    EXPECT_EQ(decorations & (kDecorAll | kDecorResizeHandle | kDecorMaximize), 0u);
    EXPECT_NE(decorations & kDecorTitle, 0u);
    EXPECT_EQ((functions & kFunctionClose) != 0, close_box);
    EXPECT_EQ((functions & kFunctionMinimize) != 0, minimise_box);
    EXPECT_EQ((decorations & kDecorMinimize) != 0, minimise_box);

    const std::vector<std::uint32_t> sizes = Property(dialog.winId(), XCB_ATOM_WM_NORMAL_HINTS);
    ASSERT_GE(sizes.size(), 9u);
    EXPECT_EQ(sizes[0] & (kSizeMin | kSizeMax), kSizeMin | kSizeMax);
    EXPECT_EQ(
        (std::vector<std::uint32_t>{sizes[5], sizes[6], sizes[7], sizes[8]}),
        (std::vector<std::uint32_t>{std::uint32_t(size.width()), std::uint32_t(size.height()),
                                    std::uint32_t(size.width()), std::uint32_t(size.height())}));
    dialog.hide();
}

TEST(FixedDialogs, TheNameDialogHasNoTitleBarButtonsAndKeepsItsSize) {
    station::TfrmEfx dialog;
    ExpectFixedDialog(dialog, QSize(260, 110), false);
    // Shown again, as it is for every name: still the same.
    ExpectFixedDialog(dialog, QSize(260, 110), false);
}

TEST(FixedDialogs, TheBankInformationDialogHasACloseBoxOnlyAndKeepsItsSize) {
    QWidget owner;
    banks::TfrmSBK dialog(&owner);
    ExpectFixedDialog(dialog, QSize(banks::TfrmSBK::kClientWidth, banks::TfrmSBK::kClientHeight),
                      true);
}

TEST(FixedDialogs, TheMainWindowOffersMinimiseAndCloseOnlyAndKeepsItsSize) {
    testsupport::TempWindowsDirectory windir;
    const auto program_dir = testsupport::MakeTempFolder("meridola-fixed");
    testsupport::ScriptedUserServices user;
    platform::SetUserServices(&user);
    {
        app::TfrmPiano::Options options;
        options.program_dir = program_dir.string() + "/";
        options.manager_sender = [](std::uint32_t) {};
        app::TfrmPiano window(std::move(options));
        ExpectFixedDialog(
            window, QSize(app::TfrmPiano::kClientWidth, app::TfrmPiano::kClientHeight), true, true);
    }
    platform::UnloadMidiDrivers();
    platform::SetUserServices(nullptr);
    std::filesystem::remove_all(program_dir);
}

} // namespace
