/*
 * Checks reading and writing of INI files at the level of single lines, and that these hold up
 * when the file changes or is shared. Table-driven tests cover lookup, editing and number parsing;
 * the others cover where a file is found, its permissions and links, reads after a change, and two
 * processes writing at once. Most tests start from a fresh temporary Windows directory, write a
 * file there, call the profile functions by bare name and compare the result or the whole file.
 */
#include "platform/windows/profile.h"
#include "tests/support/testwindir.h"

#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::GetPrivateProfileSection;
using platform::GetPrivateProfileString;
using platform::ParseProfileInteger;
using platform::WritePrivateProfileString;
using testsupport::ReadFile;
using testsupport::TempWindowsDirectory;
using testsupport::WriteFile;

namespace {

// Built so that careless matching goes wrong: a commented-out key, a section whose name begins
// like another's, a line without an equals sign, blanks around a value, and one key given twice
// with different values.
constexpr const char* kSample = "; settings of the card\n"
                                "[General]\n"
                                "UpperChan = 3\n"
                                "Name=  Hall 2  \n"
                                "Empty=\n"
                                "NoEquals\n"
                                ";Commented=1\n"
                                "\n"
                                "[General2]\n"
                                "X=1\n"
                                "[AWE32]\n"
                                "Treble=7\n"
                                "Treble=9\n";

// One lookup in kSample. `max_len` limits the characters returned: "Hall 2" with a limit of 4
// gives "Hall".
struct ReadCase {
    const char* section;
    const char* key;
    const char* def;
    std::size_t max_len;
    const char* expected;
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValueTheSystemWould) {
    TempWindowsDirectory windir;
    WriteFile(windir.file("SAMPLE.INI"), kSample);
    const ReadCase& c = GetParam();
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, "SAMPLE.INI", c.max_len),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(ReadCase{"general", "upperchan", "x", 255, "3"}, // case-insensitive
                    ReadCase{"GENERAL", "Name", "x", 255, "Hall 2"}, // trimmed
                    ReadCase{"General", "Name", "x", 4, "Hall"},     // bounded
                    ReadCase{"General", "Empty", "x", 255, ""},      // present but empty
                    ReadCase{"General", "Missing", "dflt", 255, "dflt"},
                    ReadCase{"General", "Missing", "dflt  ", 255, "dflt"},
                    ReadCase{"Nowhere", "UpperChan", "d", 255, "d"},
                    ReadCase{"General", ";Commented", "d", 255, "d"}, // a comment is no key
                    ReadCase{"General", "X", "d", 255, "d"},          // not in a longer name
                    ReadCase{"general2", "x", "d", 255, "1"},
                    ReadCase{"AWE32", "Treble", "d", 255, "7"})); // the first copy counts

TEST(Profile, SectionListsKeysInFileOrder) {
    TempWindowsDirectory windir;
    WriteFile(windir.file("SAMPLE.INI"), kSample);
    // The commented line is left out, while "NoEquals" is listed although it has no value.
    EXPECT_THAT(GetPrivateProfileSection("general", "SAMPLE.INI"),
                testing::ElementsAre("UpperChan", "Name", "Empty", "NoEquals"));
    // Without a key the answer is the key names, each closed by a zero: 10 + 5 + 6 + 9 = 30
    // characters. The length is given because a string built from the bare literal would stop at
    // the first zero.
    EXPECT_EQ(GetPrivateProfileString("General", std::nullopt, "", "SAMPLE.INI"),
              std::string("UpperChan\0Name\0Empty\0NoEquals\0", 30));
    EXPECT_TRUE(GetPrivateProfileSection("Nowhere", "SAMPLE.INI").empty());
    EXPECT_TRUE(GetPrivateProfileSection("General", "MISSING.INI").empty());
}

TEST(Profile, PathNameIsUsedAsItStands) {
    TempWindowsDirectory windir;
    const auto elsewhere = testsupport::MakeTempFolder("profile");
    const std::string file = (elsewhere / "MERIDOLA.INI").string();
    ASSERT_TRUE(WritePrivateProfileString("General", "LastPage", "2", file));
    EXPECT_EQ(ReadFile(file), "[General]\nLastPage=2\n");
    // The same name must not turn up in the Windows directory, which is where a bare name would
    // have gone.
    EXPECT_FALSE(std::filesystem::exists(windir.file("MERIDOLA.INI")));
    std::filesystem::remove_all(elsewhere);
}

TEST(Profile, BareNameIsTheWindowsDirectory) {
    TempWindowsDirectory windir;
    ASSERT_TRUE(WritePrivateProfileString("AWE32", "Treble", "6", "SBWIN.INI"));
    EXPECT_EQ(ReadFile(windir.file("SBWIN.INI")), "[AWE32]\nTreble=6\n");
    EXPECT_EQ(GetPrivateProfileString("awe32", "TREBLE", "", "SBWIN.INI"), "6");
}

// One write with the file before and after it. No value means delete the key, and no key means
// delete the whole section; `result` is the return value expected. `name` becomes part of the
// test's name, so it must be unique and hold only letters, digits or underscores.
struct WriteCase {
    const char* name;
    const char* before; // nullptr: no file
    const char* section;
    std::optional<const char*> key;
    std::optional<const char*> value;
    bool result;
    const char* after; // nullptr: no file
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
    TempWindowsDirectory windir;
    const WriteCase& c = GetParam();
    const auto path = windir.file("TEST.INI");
    if (c.before != nullptr)
        WriteFile(path, c.before);
    // These stay without a value when the case has none; an empty string instead would ask for
    // something else than a deletion.
    std::optional<std::string_view> key, value;
    if (c.key)
        key = *c.key;
    if (c.value)
        value = *c.value;
    EXPECT_EQ(WritePrivateProfileString(c.section, key, value, "TEST.INI"), c.result);
    // A null `after` asks that the write did not create the file; otherwise every byte counts,
    // line ends and comments included.
    if (c.after == nullptr)
        EXPECT_FALSE(std::filesystem::exists(path));
    else
        EXPECT_EQ(ReadFile(path), c.after);
}

// Both sections hold the same key in different spelling, so an edit that ignores the section would
// show in B. The comment and the blank line show where text is inserted or removed.
constexpr const char* kTwoSections = "; top\n[A]\nKey=1\n; middle\nj=2\n\n[B]\nkey=3\n";

// A new key goes after the section's last key and before the blank line that parts it from [B].
// Deleting section A takes its comment and blank line along but leaves "; top", which stands
// before the header. Deleting what is not there succeeds without a change. Line breaks, "=" in a
// key and "]" in a section name are refused, since they would be read back as different lines,
// keys or sections.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    testing::Values(
        WriteCase{"ReplacesKeepingSpellingAndOtherLines", kTwoSections, "a", "KEY", "5", true,
                  "; top\n[A]\nKey=5\n; middle\nj=2\n\n[B]\nkey=3\n"},
        WriteCase{"NewKeyEndsItsSection", kTwoSections, "A", "new", "x", true,
                  "; top\n[A]\nKey=1\n; middle\nj=2\nnew=x\n\n[B]\nkey=3\n"},
        WriteCase{"NewSectionIsAppended", kTwoSections, "C", "k", "v", true,
                  "; top\n[A]\nKey=1\n; middle\nj=2\n\n[B]\nkey=3\n\n[C]\nk=v\n"},
        WriteCase{"MissingFileIsCreated", nullptr, "S", "k", "v", true, "[S]\nk=v\n"},
        WriteCase{"DeletesKey", kTwoSections, "A", "j", std::nullopt, true,
                  "; top\n[A]\nKey=1\n; middle\n\n[B]\nkey=3\n"},
        WriteCase{"DeletesSection", kTwoSections, "a", std::nullopt, std::nullopt, true,
                  "; top\n[B]\nkey=3\n"},
        WriteCase{"DeletingMissingKeyChangesNothing", kTwoSections, "B", "zz", std::nullopt, true,
                  kTwoSections},
        WriteCase{"DeletingInMissingFileCreatesNone", nullptr, "A", "k", std::nullopt, true,
                  nullptr},
        WriteCase{"RepeatedKeyBecomesOne", "[A]\nk=1\nk=2\n", "A", "k", "3", true, "[A]\nk=3\n"},
        WriteCase{"KeepsWindowsLineEnds", "[A]\r\nk=1\r\n", "A", "j", "2", true,
                  "[A]\r\nk=1\r\nj=2\r\n"},
        WriteCase{"EndsLastLine", "[A]\nk=1", "A", "k", "2", true, "[A]\nk=2\n"},
        WriteCase{"RefusesLineBreakInValue", kTwoSections, "A", "k", "1\n[Evil]", false,
                  kTwoSections},
        WriteCase{"RefusesEqualsInKey", kTwoSections, "A", "a=b", "1", false, kTwoSections},
        WriteCase{"RefusesBracketInSection", kTwoSections, "A]x", "k", "1", false, kTwoSections}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// A write of what the file already holds leaves the file alone (no rename, so the same inode),
// whether the file has settled or was written a moment ago.
TEST(Profile, WriteOfTheHeldValueLeavesTheFileAlone) {
    TempWindowsDirectory windir;
    const auto path = windir.file("SBWIN.INI");
    // A file that replaces another by rename exists beside it for a moment, so the two cannot
    // share an inode number; comparing before and after one write therefore reveals a replacement.
    const auto inode = [&] {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_ino;
    };
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "settled" : "just written");
        WriteFile(path, "[AWE32]\nTreble=11\nBass=5\n");
        if (settled) {
            // Sets both access and modification time an hour back, so the file no longer looks
            // freshly written.
            const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), hour_ago, 0), 0);
        }
        // Taken anew in each round, after the file has been written and its times set, so that
        // only the profile's own write is measured.
        const auto before = inode();
        // The names differ from the file's in letter case only, and the value is the same, so
        // there is nothing to write.
        EXPECT_TRUE(WritePrivateProfileString("awe32", "treble", "11", "SBWIN.INI"));
        EXPECT_EQ(inode(), before);
        // The counterpart: a value that does differ must bring a new inode, which shows that the
        // check above can notice a rewrite.
        EXPECT_TRUE(WritePrivateProfileString("AWE32", "Bass", "6", "SBWIN.INI"));
        EXPECT_NE(inode(), before);
        EXPECT_EQ(ReadFile(path), "[AWE32]\nTreble=11\nBass=6\n");
    }
}

// Replacing a file by rename needs rights on the folder, not on the file, so the write must look
// at the file's own permissions to refuse. Setting a key and deleting a section are both tried.
TEST(Profile, ReadOnlyFileIsNotChanged) {
    TempWindowsDirectory windir;
    const auto path = windir.file("SBWIN.INI");
    WriteFile(path, "[AWE32]\nTreble=6\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read);
    EXPECT_FALSE(WritePrivateProfileString("AWE32", "Treble", "9", "SBWIN.INI"));
    EXPECT_FALSE(WritePrivateProfileString("AWE32", std::nullopt, std::nullopt, "SBWIN.INI"));
    EXPECT_EQ(ReadFile(path), "[AWE32]\nTreble=6\n");
}

// A replacement is a new file with permissions of its own, so the old ones have to be carried
// over; here the owner alone may read and write before and after.
TEST(Profile, WriteKeepsTheFilesPermissions) {
    TempWindowsDirectory windir;
    const auto path = windir.file("SBWIN.INI");
    WriteFile(path, "[AWE32]\nTreble=6\n");
    const auto perms = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(path, perms);
    ASSERT_TRUE(WritePrivateProfileString("AWE32", "Treble", "9", "SBWIN.INI"));
    EXPECT_EQ(std::filesystem::status(path).permissions(), perms);
}

// A rename onto the link's name would put a plain file in place of the link and leave real.ini at
// k=1, so the link has to be followed first.
TEST(Profile, WriteThroughALinkChangesTheLinkedFile) {
    TempWindowsDirectory windir;
    const auto real = windir.file("real.ini");
    WriteFile(real, "[A]\nk=1\n");
    std::filesystem::create_symlink(real, windir.file("LINKED.INI"));
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", "LINKED.INI"));
    EXPECT_TRUE(std::filesystem::is_symlink(windir.file("LINKED.INI")));
    EXPECT_EQ(ReadFile(real), "[A]\nk=2\n");
}

// Blanks at the ends of a value do not survive a write and a read, while those inside it do.
TEST(Profile, ValueWrittenWithBlanksReadsTrimmed) {
    TempWindowsDirectory windir;
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "  spaced out  ", "TEST.INI"));
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", "TEST.INI"), "spaced out");
}

// MERIDOLA and QUINTARO write SBWIN.INI from different processes at once: every write of
// both must survive, and a reader must never see a half-written file.
// Reads of a file that has settled are served from memory; any change made to the file since,
// by this program or another one, in place or by replacing it, is seen by the next read.
TEST(Profile, ReadAfterTheFileChangedSeesTheChange) {
    TempWindowsDirectory windir;
    const auto path = windir.file("CACHE.INI");
    // Makes the file count as settled, the state in which reads may come from memory. An assertion
    // that fails in here leaves only the lambda, not the test.
    const auto age = [&] {
        const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), hour_ago, 0), 0);
    };
    // One way to change the file behind the reader's back, with the value the next read must give.
    struct Change {
        const char* name;
        std::function<void()> apply;
        const char* expected;
    };
    // Each case gives itself away differently: the first keeps the size, so size alone cannot
    // reveal it; the second changes it; the third brings in a different file of the same size.
    // After the removal the read must fall back to its default, "none".
    const std::vector<Change> changes = {
        {"rewritten in place, same size", [&] { WriteFile(path, "[A]\nk=2\n"); }, "2"},
        {"grown in place", [&] { WriteFile(path, "[A]\nk=345\n"); }, "345"},
        {"replaced by another file",
         [&] {
             WriteFile(windir.file("NEW.INI"), "[A]\nk=6\n");
             std::filesystem::rename(windir.file("NEW.INI"), path);
         },
         "6"},
        {"written through the profile",
         [&] { WritePrivateProfileString("A", "k", "7", path.string()); }, "7"},
        {"removed", [&] { std::filesystem::remove(path); }, "none"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // Every round starts again from k=1, which also brings the file back if an earlier change
        // removed it.
        WriteFile(path, "[A]\nk=1\n");
        age();
        // Read twice on purpose: the first read can fill the memory and the second can be served
        // from it, so the change that follows meets a reader that already holds "1".
        ASSERT_EQ(GetPrivateProfileString("A", "k", "none", path.string()), "1");
        ASSERT_EQ(GetPrivateProfileString("A", "k", "none", path.string()), "1");
        change.apply();
        EXPECT_EQ(GetPrivateProfileString("A", "k", "none", path.string()), change.expected);
    }
}

// Two child processes each write 150 numbered keys into one common section and a counter into a
// section of their own, while the parent keeps reading. An update made from an outdated copy of
// the file would drop keys the other child had just added.
TEST(Profile, TwoProcessesWritingOneFileLoseNothing) {
    TempWindowsDirectory windir;
    constexpr int kWrites = 150;
    // Written before the fork, so the file exists for the first read; this key is the extra one in
    // the totals below.
    ASSERT_TRUE(WritePrivateProfileString("Shared", "Start", "1", "SBWIN.INI"));
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            const std::string prefix = c == 0 ? "Meridola" : "Quintaro";
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                // The write stands before `&& ok`, so it runs even after an earlier failure, and
                // one failure keeps `ok` false to the end.
                ok = WritePrivateProfileString("Shared", prefix + std::to_string(i),
                                               std::to_string(i * 7), "SBWIN.INI") &&
                     ok;
                ok = WritePrivateProfileString(prefix, "Count", std::to_string(i + 1),
                                               "SBWIN.INI") &&
                     ok;
            }
            // Ends the child here, so it neither goes on into the parent's checks nor runs the
            // exit handlers it inherited. The exit status carries its result to the parent.
            _exit(ok ? 0 : 1);
        }
    }
    // Meanwhile the key list only grows: each read sees one whole version of the file.
    std::size_t seen = 0;
    bool shrank = false;
    // Stops once all 301 keys are seen or after 400 reads, so the loop ends even if a child fails
    // early.
    for (int round = 0; round < 400 && seen < 2 * kWrites + 1; ++round) {
        const std::size_t now = GetPrivateProfileSection("Shared", "SBWIN.INI").size();
        // `seen` is the largest count so far. Nothing deletes keys, so a smaller count means that
        // a read met an incomplete file.
        shrank = shrank || now < seen;
        seen = std::max(seen, now);
    }
    // Both children must have ended before the totals are checked. One killed by a signal counts
    // as failed, since its status holds no exit code.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_FALSE(shrank);
    // 2 x 150 numbered keys plus "Start" make 301; a smaller count means a lost write.
    EXPECT_EQ(GetPrivateProfileSection("Shared", "SBWIN.INI").size(), 2u * kWrites + 1);
    for (const char* prefix : {"Meridola", "Quintaro"}) {
        // Checks each value as well as the count: key 149 must hold 1043. The assertion stops the
        // test at the first wrong key instead of reporting hundreds.
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(
                GetPrivateProfileString("Shared", prefix + std::to_string(i), "", "SBWIN.INI"),
                std::to_string(i * 7))
                << prefix << i;
        EXPECT_EQ(GetPrivateProfileString(prefix, "Count", "", "SBWIN.INI"),
                  std::to_string(kWrites));
    }
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(windir.path()))
        ++entries;
    EXPECT_EQ(entries, 3); // SYSTEM.INI, SYSTEM/, SBWIN.INI
}

// One text and the number it stands for, or -99 where it is no valid integer.
struct IntegerCase {
    const char* text;
    long expected;
};

class ProfileInteger : public testing::TestWithParam<IntegerCase> {};

// The default -99 is a value that none of the valid texts stands for, so a refused text cannot be
// confused with a parsed one.
TEST_P(ProfileInteger, ReadsTheSettingsForms) {
    EXPECT_EQ(ParseProfileInteger(GetParam().text, -99), GetParam().expected) << GetParam().text;
}

// "0x" and "$" both introduce hexadecimal in either letter case and need at least one digit after
// them. A single sign is accepted for decimal numbers but not after a prefix, so "-3" is read and
// "0x-1" is not. Blanks around the number are ignored, blanks inside it are not, and a number too
// large for the type gives the default instead of a clipped value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileInteger,
    testing::Values(IntegerCase{"0x10", 16}, IntegerCase{"0X1f", 31}, IntegerCase{"$ff", 255},
                    IntegerCase{"$FF", 255}, IntegerCase{"12", 12}, IntegerCase{"-3", -3},
                    IntegerCase{"+5", 5}, IntegerCase{" 7 ", 7}, IntegerCase{"0", 0},
                    IntegerCase{"220", 220}, IntegerCase{"", -99}, IntegerCase{"12a", -99},
                    IntegerCase{"0x", -99}, IntegerCase{"$", -99}, IntegerCase{"0x-1", -99},
                    IntegerCase{"$+1", -99}, IntegerCase{"0xZZ", -99}, IntegerCase{"1 2", -99},
                    IntegerCase{"-", -99}, IntegerCase{"+-3", -99},
                    IntegerCase{"99999999999999999999", -99}));

} // namespace
