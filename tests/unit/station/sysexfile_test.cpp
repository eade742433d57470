#include "station/sysexfile.h"

#include "station/context.h"
#include "tests/support/nullportbus.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

namespace {

namespace fs = std::filesystem;

class SysexFile : public testing::Test {
protected:
    testsupport::ScriptedUserServices user;
    fs::path folder = testsupport::MakeTempFolder("meridola-sysex");
    station::MidiOutput midi{[](std::uint32_t) {}};
    testsupport::NullPortBus bus;
    station::AppContext ctx{midi, bus};

    void SetUp() override { platform::SetUserServices(&user); }
    void TearDown() override {
        platform::SetUserServices(nullptr);
        fs::remove_all(folder);
    }
};

TEST_F(SysexFile, TheDialogAsksForASyxFileWithTheCaptureOff) {
    ctx.CaptureKeys = true;
    ctx.CaptureCheckBoxChecked = [] { return true; };
    bool capture_while_open = true;
    // The capture flag must be looked at during the call, since it is on again afterwards. The
    // override notes it at that moment and then lets the scripted answer run.
    struct Probe final : testsupport::ScriptedUserServices {
        station::AppContext* ctx = nullptr;
        bool* seen = nullptr;
        std::optional<std::string> SaveFileDialog(const platform::FileDialogRequest& r) override {
            *seen = ctx->CaptureKeys;
            return ScriptedUserServices::SaveFileDialog(r);
        }
    } probe;
    probe.ctx = &ctx;
    probe.seen = &capture_while_open;
    platform::SetUserServices(&probe);
    probe.QueueSaveFile((folder / "a.syx").string());

    EXPECT_EQ(station::AskSysexFile(ctx, "Save it", "ROOM_1.SYX"), (folder / "a.syx").string());
    EXPECT_FALSE(capture_while_open);
    EXPECT_TRUE(ctx.CaptureKeys) << "capture follows the check box again afterwards";
    ASSERT_EQ(probe.SaveRequests().size(), 1u);
    const platform::FileDialogRequest r = probe.SaveRequests()[0];
    EXPECT_EQ(std::tie(r.title, r.file_name, r.default_extension, r.filter),
              std::tie("Save it", "ROOM_1.SYX", "SYX", "Cakewalk sysex files|*.syx"));

    // Only one answer was queued, so this second dialog counts as cancelled.
    EXPECT_EQ(station::AskSysexFile(ctx, "Again"), std::nullopt) << "cancelled";
    EXPECT_EQ(probe.SaveRequests()[1].file_name, "*.SYX");
}

// The old file has 40 bytes and the message 9. Comparing the whole content shows that no old bytes
// remain after the new ones. A missing folder makes the write fail and is not created.
TEST_F(SysexFile, TheMessageReplacesTheFileAndAnUnwritableFileIsSaid) {
    const fs::path path = folder / "x.syx";
    testsupport::WriteFile(path, std::string(40, 'z'));
    const std::vector<std::uint8_t> message{0xF0, 0x41, 0x57, 0x45, 0x33, 0x32, 'E', 2, 0xF7};
    EXPECT_TRUE(station::WriteSysexFile(path.string(), message));
    const std::string written = testsupport::ReadFile(path);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), message);

    EXPECT_FALSE(station::WriteSysexFile((folder / "missing" / "y.syx").string(), message));
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

} // namespace
