/*
 * Checks the on-disk format and failure behaviour of the reverb and chorus variation files. The
 * tests work on real files in a temporary folder: variations are encoded, written by index, then
 * checked both as raw bytes and through the reading calls. Damaged contents are fed in through a
 * parameterized fixture. Two tests fork a child with a lowered file size limit to make a write
 * fail partway, and the child reports through its exit code. Failed saves collect in a list
 * outside the file objects, so a test that inspects it must drain it first.
 */
#include "effects/variationfile.h"

#include "platform/windows/savefailures.h"

#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using effects::ChorusVariation;
using effects::ReverbVariation;
using effects::VariationFile;
using effects::VariationKind;

class VariationFiles : public ::testing::Test {
protected:
    // Must stay declared before the two files: members are initialized in declaration order, and
    // both paths are built from it.
    fs::path dir = testsupport::MakeTempFolder("meridola-variations");
    VariationFile reverb{dir / "REVERB.DAT", VariationKind::Reverb};
    VariationFile chorus{dir / "CHORUS.DAT", VariationKind::Chorus};

    void TearDown() override { fs::remove_all(dir); }

    // Adding 0x0101 per word changes both bytes, so a shifted or misplaced word shows up in a
    // comparison: seed 1 gives 0x0001, 0x0102, 0x0203 and so on.
    static ReverbVariation Reverb(std::string name, std::uint16_t seed) {
        ReverbVariation v{std::move(name), {}};
        for (std::size_t i = 0; i < v.parameters.words.size(); ++i)
            v.parameters.words[i] = static_cast<std::uint16_t>(seed + 0x0101 * i);
        return v;
    }
    // Writing at index Count() is what appends. A failed ASSERT here ends the helper but not the
    // calling test, which carries on to its own checks.
    void Append(const ReverbVariation& v) {
        ASSERT_TRUE(reverb.Write(reverb.Count(), effects::EncodeReverb(v)));
    }
    std::string Bytes() const { return testsupport::ReadFile(reverb.Path()); }
};

TEST_F(VariationFiles, MissingFileHoldsNoVariations) {
    EXPECT_EQ(reverb.Count(), 0);
    EXPECT_TRUE(reverb.Names().empty());
    EXPECT_FALSE(reverb.Read(0));
    EXPECT_FALSE(reverb.Find("x"));
}

TEST_F(VariationFiles, ReverbRecordIsLengthNameAndLittleEndianWords) {
    ReverbVariation v = Reverb("Hall", 0);
    v.parameters.words[0] = 0xB488;
    // The last of the 28 words. One length byte, 20 name bytes and 56 bytes of words make 77, and
    // word 27 starts at 21 + 2 * 27 = 75.
    v.parameters.words[27] = 0x1234;
    Append(v);
    const std::string bytes = Bytes();
    ASSERT_EQ(bytes.size(), 77u);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes.substr(1, 4), "Hall");
    EXPECT_EQ(bytes.substr(5, 16), std::string(16, '\0')); // unused name bytes are zero
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[21]), 0x88);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[22]), 0xB4);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[75]), 0x34);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[76]), 0x12);
    EXPECT_EQ(effects::DecodeReverb(*reverb.Read(0)), v);
}

TEST_F(VariationFiles, ChorusRecordKeepsFullDwordsAndRoundTrips) {
    const ChorusVariation v{"Wide", {0x00E6, 0x031B, 0xBC1C}, {0x89ABCDEF, 0x00000083}};
    ASSERT_TRUE(chorus.Write(0, effects::EncodeChorus(v)));
    const std::string bytes = testsupport::ReadFile(chorus.Path());
    // 1 length byte + 20 name bytes + 3 words of 2 bytes + 2 values of 4 bytes = 35, so the 32-bit
    // values start at 27 and 31.
    ASSERT_EQ(bytes.size(), 35u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[21]), 0xE6);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[26]), 0xBC);
    EXPECT_EQ(bytes.substr(27, 4), std::string("\xEF\xCD\xAB\x89", 4));
    // The explicit length is needed: built from the bare literal, the string would end at the
    // first zero byte and hold one character.
    EXPECT_EQ(bytes.substr(31, 4), std::string("\x83\0\0\0", 4));
    EXPECT_EQ(effects::DecodeChorus(*chorus.Read(0)), v);
}

TEST_F(VariationFiles, NamesAreCutToTwentyBytes) {
    Append(Reverb(std::string(20, 'a'), 1));
    Append(Reverb(std::string(25, 'b'), 2));
    EXPECT_EQ(reverb.Names(),
              (std::vector<std::string>{std::string(20, 'a'), std::string(20, 'b')}));
}

TEST_F(VariationFiles, WriteOverwritesInPlaceOrAppendsButNeverPastTheEnd) {
    Append(Reverb("A", 1));
    Append(Reverb("B", 2));
    ASSERT_TRUE(reverb.Write(0, effects::EncodeReverb(Reverb("C", 3))));
    EXPECT_EQ(reverb.Names(), (std::vector<std::string>{"C", "B"}));
    // With two records, index 2 would append; index 3 would leave a gap and is refused without
    // changing the size.
    EXPECT_FALSE(reverb.Write(3, effects::EncodeReverb(Reverb("D", 4))));
    EXPECT_EQ(Bytes().size(), 2u * 77u);
}

TEST_F(VariationFiles, FindComparesWithLetterCase) {
    Append(Reverb("Room", 1));
    Append(Reverb("Big", 2));
    Append(Reverb("Hall", 3));
    EXPECT_EQ(reverb.Find("Hall"), 2);
    EXPECT_FALSE(reverb.Find("hall"));
}

TEST_F(VariationFiles, DeleteKeepsTheOtherRecordsInOrderAndRemovesTheTemporaryFile) {
    Append(Reverb("A", 1));
    Append(Reverb("B", 2));
    Append(Reverb("C", 3));
    // The second argument is the path of the working copy that the deletion goes through.
    ASSERT_TRUE(reverb.Delete(1, dir / "Temp.tmp"));
    EXPECT_EQ(reverb.Names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(effects::DecodeReverb(*reverb.Read(1)), Reverb("C", 3));
    EXPECT_FALSE(fs::exists(dir / "Temp.tmp"));
    // Now the last record goes, then the sole remaining one, which must leave a file of zero
    // bytes.
    ASSERT_TRUE(reverb.Delete(1, dir / "Temp.tmp"));
    ASSERT_TRUE(reverb.Delete(0, dir / "Temp.tmp"));
    EXPECT_EQ(Bytes().size(), 0u);
}

TEST_F(VariationFiles, DeleteThatCannotMakeItsCopyLeavesTheFileWhole) {
    Append(Reverb("A", 1));
    Append(Reverb("B", 2));
    const std::string before = Bytes();
    EXPECT_FALSE(reverb.Delete(0, dir / "no-such-folder" / "Temp.tmp"));
    EXPECT_EQ(Bytes(), before);
    // Index 2 equals the record count, so there is nothing to delete.
    EXPECT_FALSE(reverb.Delete(2, dir / "Temp.tmp"));
    EXPECT_EQ(Bytes(), before);
}

TEST_F(VariationFiles, ClearLeavesAnEmptyFile) {
    Append(Reverb("A", 1));
    ASSERT_TRUE(reverb.Clear());
    // A missing file also counts zero records, so existence has to be checked separately.
    EXPECT_TRUE(fs::exists(reverb.Path()));
    EXPECT_EQ(reverb.Count(), 0);
}

// Damaged files: whatever their bytes, reading them yields whole records only and names no
// longer than their field.
struct DamagedCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
};
// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.what;
}

class DamagedReverbFile : public VariationFiles,
                          public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedReverbFile, ReadsWholeRecordsWithClampedNames) {
    testsupport::WriteFile(reverb.Path(), GetParam().bytes);
    EXPECT_EQ(reverb.Names(), GetParam().names) << GetParam().what;
    EXPECT_EQ(reverb.Count(), static_cast<int>(GetParam().names.size()));
    EXPECT_FALSE(reverb.Read(reverb.Count()));
}

// The length byte is passed apart from the name so that the two can disagree. The replacement
// swaps equal numbers of bytes, which keeps the record at 77 as long as the name fits behind the
// length byte.
std::string Record(std::uint8_t length, const std::string& name) {
    std::string r(77, '\0');
    r[0] = static_cast<char>(length);
    r.replace(1, name.size(), name);
    return r;
}

// 40 bytes hold no whole record, and 77 + 30 hold one. Lengths 255 and 21 are both clamped to the
// 20-byte field, so "abc" comes back with its 17 padding zeros. A zero length still counts as a
// record, with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedReverbFile,
    ::testing::Values(
        DamagedCase{"shorter than a record", std::string(40, 'x'), {}},
        DamagedCase{"short trailing record", Record(2, "ok") + std::string(30, '\x05'), {"ok"}},
        DamagedCase{"length byte past the field",
                    Record(255, std::string(20, 'n')),
                    {std::string(20, 'n')}},
        DamagedCase{
            "length byte 21", Record(21, "abc"), {std::string("abc") + std::string(17, '\0')}},
        DamagedCase{"empty name", Record(0, "ignored"), {""}}));

TEST_F(VariationFiles, AppendAfterAShortTailStaysOnTheRecordGrid) {
    testsupport::WriteFile(reverb.Path(), Record(1, "a") + std::string(10, '\x07'));
    ASSERT_EQ(reverb.Count(), 1);
    // The file has 87 bytes, one record and a tail of 10. The new record goes to offset 77, over
    // the tail, which gives 154; adding at the physical end would misalign it.
    Append(Reverb("b", 9));
    EXPECT_EQ(Bytes().size(), 2u * 77u);
    EXPECT_EQ(reverb.Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(VariationFiles, ADeleteStoppedBeforeItsNewFileIsCompleteLeavesTheFileWhole) {
    // 40 records take 3080 bytes and the 39 that would remain take 3003, well beyond the 1024-byte
    // limit set below.
    for (int i = 0; i < 40; ++i)
        Append(Reverb("V" + std::to_string(i), static_cast<std::uint16_t>(i)));
    const std::string before = Bytes();
    // The new file cannot be written to its end (a full disk, in the small): the old one stays.
    const pid_t child = fork();
    if (child == 0) {
        // Exceeding the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
        // the write fail with EFBIG, so the error path runs.
        std::signal(SIGXFSZ, SIG_IGN);
        // Lowering the hard limit cannot be undone by an ordinary process, hence the separate
        // child.
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the fixture's TearDown, which would delete the folder the parent still
        // examines. Code 0 means that Delete reported failure, as expected.
        _exit(reverb.Delete(0, dir / "Temp.tmp") ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WIFEXITED comes first because a child killed by a signal has no meaningful exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(fs::exists(dir / "Temp.tmp"));
}

TEST_F(VariationFiles, AFifoInTheFilesPlaceIsNeitherOpenedNorWritten) {
    // Opening a FIFO for reading or writing alone normally blocks until the other end is opened,
    // so code that opened it that way would hang this test.
    ASSERT_EQ(mkfifo(reverb.Path().c_str(), 0600), 0);
    EXPECT_TRUE(reverb.Names().empty());
    EXPECT_EQ(reverb.Count(), 0);
    EXPECT_FALSE(reverb.Write(0, effects::EncodeReverb(Reverb("A", 1))));
    EXPECT_FALSE(reverb.Clear());
}

// A write or clear that fails is recorded with the file and the system's reason, so that the
// program can tell its user at exit; a successful one records nothing.
TEST_F(VariationFiles, FailedWritesAndClearsAreRecordedWithTheirReason) {
    // Discards anything recorded earlier, so the checks below see just this test's failures.
    platform::TakeSaveFailures();
    Append(Reverb("A", 1));
    ASSERT_TRUE(reverb.Clear());
    EXPECT_TRUE(platform::TakeSaveFailures().empty());

    // Its parent folder does not exist, so both calls fail with ENOENT, yet they yield a single
    // entry for the path.
    const VariationFile lost(dir / "gone" / "REVERB.DAT", VariationKind::Reverb);
    EXPECT_FALSE(lost.Write(0, effects::EncodeReverb(Reverb("A", 1))));
    EXPECT_FALSE(lost.Clear());
    ASSERT_EQ(mkfifo(chorus.Path().c_str(), 0600), 0);
    EXPECT_FALSE(chorus.Clear());
    const auto failures = platform::TakeSaveFailures();
    ASSERT_EQ(failures.size(), 2u); // a file is listed once
    EXPECT_EQ(failures[0], (platform::SaveFailure{lost.Path().string(), std::strerror(ENOENT)}));
    EXPECT_EQ(failures[1].file, chorus.Path().string());
    EXPECT_FALSE(failures[1].reason.empty());
}

// A disk that takes no more bytes: the record is not written, and the reason is recorded.
TEST_F(VariationFiles, AWriteCutShortIsRecorded) {
    Append(Reverb("A", 1));
    const std::string before = Bytes();
    const pid_t child = fork();
    if (child == 0) {
        // The file may not grow: the next record finds the disk full.
        signal(SIGXFSZ, SIG_IGN);
        // The limit equals the present size of 77 bytes, so existing bytes could be rewritten but
        // a second record cannot add even one.
        const rlimit limit{static_cast<rlim_t>(before.size()), static_cast<rlim_t>(before.size())};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child inherits a copy of the parent's recorded failures, which would upset the count
        // of one.
        platform::TakeSaveFailures();
        const bool written = reverb.Write(1, effects::EncodeReverb(Reverb("B", 2)));
        const auto failures = platform::TakeSaveFailures();
        // The list filled here lives in the child's memory, so it is judged here and just the
        // verdict reaches the parent.
        _exit(!written && failures.size() == 1 && failures[0].file == reverb.Path().string() &&
                      failures[0].reason == std::strerror(EFBIG)
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Bytes(), before);
}

} // namespace
