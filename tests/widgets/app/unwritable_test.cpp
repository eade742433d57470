// Folders the user cannot write to: the program folder, where the settings could not be saved
// (told in one box at exit, with each file and its reason), and the Windows directory, where
// the card cannot be set up (told in one box naming the folder and the reason, and the window
// comes up as far as it can work). As root, who writes anywhere, the window runs with the
// effective user nobody, and both folders are nobody's.
#include "tests/widgets/app/pianofixture.h"

#include "mixer/mixerpanel.h"
#include "platform/windows/savefailures.h"

#include <QComboBox>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class UnwritableFolder : public PianoWindow {
protected:
    static constexpr uid_t kNobody = 65534;
    const bool as_nobody = geteuid() == 0;
    const std::string denied = std::strerror(EACCES);

    void SetUp() override {
        PianoWindow::SetUp();
        if (as_nobody)
            for (const fs::path& root : {windir.path(), program_dir}) {
                ASSERT_EQ(lchown(root.c_str(), kNobody, kNobody), 0);
                for (const auto& entry : fs::recursive_directory_iterator(root))
                    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
            }
    }
    void TearDown() override {
        window.reset();
        if (as_nobody)
            EXPECT_EQ(seteuid(0), 0);
        fs::permissions(windir.path(), fs::perms::owner_all);
        fs::permissions(program_dir, fs::perms::owner_all);
        PianoWindow::TearDown();
    }
    // The folder can be read and entered, not written.
    static void MakeReadOnly(const fs::path& dir) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    void BecomeUser() {
        if (as_nobody)
            ASSERT_EQ(seteuid(kNobody), 0);
    }
};

TEST_F(UnwritableFolder, SettingsThatCouldNotBeSavedAreNamedWithTheirReasonInOneBoxAtExit) {
    MakeReadOnly(program_dir);
    BecomeUser();
    Start();
    ASSERT_FALSE(window->StartFailed());
    EXPECT_TRUE(user.Boxes().empty()) << user.BoxTexts().front();
    // A preset to keep: MIXER.DAT has something to save.
    window->Mixer->cmbMixer->addItem(QStringLiteral("Live"));
    Stop();

    const auto boxes = user.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, platform::MsgType::Error);
    const std::string dir = program_dir.string() + "/";
    EXPECT_NE(boxes[0].text.find(dir + "MERIDOLA.INI: " + denied), std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(dir + "MIXER.DAT: " + denied), std::string::npos) << boxes[0].text;
    // The program folder holds what it held.
    EXPECT_FALSE(fs::exists(program_dir / "MIXER.DAT"));
    EXPECT_EQ(std::distance(fs::directory_iterator(program_dir), fs::directory_iterator()), 1);
    EXPECT_TRUE(platform::TakeSaveFailures().empty());
}

TEST_F(UnwritableFolder, SavedSettingsGiveNoBoxAtExit) {
    BecomeUser();
    Start();
    ASSERT_FALSE(window->StartFailed());
    Stop();
    EXPECT_TRUE(user.Boxes().empty()) << user.BoxTexts().front();
}

TEST_F(UnwritableFolder, AReadOnlyWindowsDirectoryIsNamedInOneBoxAndTheWindowComesUp) {
    MakeReadOnly(windir.path());
    BecomeUser();
    Start();
    ASSERT_FALSE(window->StartFailed());
    auto boxes = user.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << [&] {
        std::string all;
        for (const auto& text : user.BoxTexts())
            all += text + "\n---\n";
        return all;
    }();
    EXPECT_EQ(boxes[0].type, platform::MsgType::Error);
    EXPECT_NE(boxes[0].text.find(windir.path().string()), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(denied), std::string::npos) << boxes[0].text;
    // The window works as far as it can: the keyboard still plays.
    Press(Qt::Key_Q, QStringLiteral("q"));
    EXPECT_EQ(sent, (Messages{0x643C90, 0x643C80}));
    EXPECT_EQ(user.Boxes().size(), 1u);

    // At exit, SBWIN.INI could not be saved either: said once more, in the exit's one box.
    Stop();
    boxes = user.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find("SBWIN.INI: " + denied), std::string::npos) << boxes[1].text;
}

} // namespace
