// The folder list of the bank browser at its real width, under the keyboard.
#include "platform/qt/directorylistbox.h"
#include "platform/qt/filelistbox.h"
#include "tests/support/testwindir.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// SetUp makes four folders under a temporary root, one of them with a bank file in it, and opens
// the root in a folder list tied to a file list. The tests then work by keyboard and compare
// entries by name.
class FolderList : public ::testing::Test {
protected:
    fs::path root = testsupport::MakeTempFolder("meridola-folders");
    // Parent of both lists, which it deletes with itself; dirs and files are plain pointers into
    // it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    platform::TDirectoryListBox* dirs = nullptr;
    platform::TFileListBox* files = nullptr;

    void SetUp() override {
        for (const char* name : {"beta", "Bravo", "charlie", "a folder with a long name"})
            fs::create_directory(root / name);
        testsupport::WriteFile(root / "charlie" / "PIANO.SBK", "x");
        window->resize(200, 120);
        dirs = new platform::TDirectoryListBox(window.get());
        dirs->setGeometry(6, 6, 76, 76); // as in the "User banks" group
        files = new platform::TFileListBox(window.get());
        files->setGeometry(86, 6, 86, 76);
        dirs->SetFileList(files);
        ASSERT_TRUE(dirs->SetDirectory(QString::fromStdString(root.string())));
        window->show();
        QApplication::setActiveWindow(window.get());
        // Key focus needs an active window, so the test waits for that before it gives the list
        // the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        dirs->setFocus(Qt::MouseFocusReason); // the user clicks into the list first
    }
    void TearDown() override {
        // The window goes first, and both lists with it, so that no list still shows the folder
        // while it is removed.
        window.reset();
        fs::remove_all(root);
    }
    // Compares without the spaces around an entry's text and returns the first match, or null when
    // there is none.
    QListWidgetItem* Entry(const QString& name) {
        for (int i = 0; i < dirs->count(); ++i)
            if (dirs->item(i)->text().trimmed() == name)
                return dirs->item(i);
        return nullptr;
    }
    // Gives an empty string when no entry is current, so a comparison with a folder name fails
    // instead of reading through null.
    std::string Chosen() const {
        const QListWidgetItem* item = dirs->currentItem();
        return item != nullptr ? item->text().trimmed().toStdString() : std::string();
    }
};

TEST_F(FolderList, EveryEntryShowsItsWholeNameAsATooltip) {
    QListWidgetItem* long_one = Entry("a folder with a long name");
    ASSERT_NE(long_one, nullptr);
    // 76 pixels cut the name; the tooltip does not.
    EXPECT_GT(dirs->fontMetrics().horizontalAdvance(long_one->text()), dirs->viewport()->width());
    EXPECT_EQ(long_one->toolTip(), "a folder with a long name");
    EXPECT_EQ(Entry("Bravo")->toolTip(), "Bravo");
    // The opened folder has an entry of its own, and its tooltip is the last part of the path, not
    // the whole path.
    EXPECT_EQ(Entry(QString::fromStdString(root.filename().string()))->toolTip().toStdString(),
              root.filename().string());
    EXPECT_EQ(dirs->item(0)->toolTip(), "/");
}

// The case of the letter does not matter: "b" gives beta, "b" again Bravo, and "B" goes round to
// beta. Each key counts by itself, so "c" after "B" finds charlie and is not taken as a search for
// "Bc". A letter without a match, "z", leaves the choice as it was.
TEST_F(FolderList, TypingALetterChoosesTheNextFolderStartingWithIt) {
    // The current folder is chosen at first; the letters walk on from it and round.
    const std::pair<char, const char*> steps[] = {{'b', "beta"},
                                                  {'b', "Bravo"},
                                                  {'B', "beta"},
                                                  {'c', "charlie"},
                                                  {'a', "a folder with a long name"},
                                                  {'z', "a folder with a long name"}};
    for (const auto& [letter, chosen] : steps) {
        QTest::keyClick(dirs, letter);
        EXPECT_EQ(Chosen(), chosen) << letter;
    }
    // Choosing is not opening.
    EXPECT_EQ(dirs->Directory().toStdString(), root.string());
}

TEST_F(FolderList, EnterOpensTheChosenFolderAndTheFileListFollows) {
    // The letter only moves the choice; the directory changes with the Return below.
    QTest::keyClick(dirs, 'c');
    ASSERT_EQ(Chosen(), "charlie");
    QTest::keyClick(dirs, Qt::Key_Return);
    EXPECT_EQ(dirs->Directory().toStdString(), (root / "charlie").string());
    EXPECT_EQ(Chosen(), "charlie"); // the folder opened is the current entry
    // The root holds folders only, so this one file shows that the file list has followed.
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->text(), "PIANO.SBK");

    // Up again: the parent's entry, then Enter on the keypad.
    dirs->setCurrentItem(Entry(QString::fromStdString(root.filename().string())));
    // The keypad's Enter has a key code of its own, Key_Enter instead of Key_Return, and must open
    // a folder as well.
    QTest::keyClick(dirs, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dirs->Directory().toStdString(), root.string());
    // Back at the root the list must be emptied, or PIANO.SBK would still stand there.
    EXPECT_EQ(files->count(), 0);
}

} // namespace
