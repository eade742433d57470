/*
 * Checks the layout of the mixer preset file and the way it is saved to disk. The format tests
 * build 24-byte records by hand, parse them, and serialize presets again, so that reading and
 * writing are held to the same layout. The file tests work in a temporary folder, where two
 * processes save to one path while one of them reads it back. A failed save also goes on a list
 * kept by the platform code, which is emptied before the test provokes its own failure.
 */
#include "mixer/mixerdat.h"
#include "platform/windows/savefailures.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte 0 is the name length, bytes 1 to 15 hold the name padded with zeros, and bytes 16 to 23
// hold the eight values. A length of zero or more replaces the real one, so a record can claim 4
// for the seven characters of LiveXYZ.
Bytes Record(const std::string& name, std::array<std::uint8_t, 8> values, int length = -1) {
    Bytes r(24, 0);
    r[0] = static_cast<std::uint8_t>(length < 0 ? name.size() : length);
    for (std::size_t i = 0; i < name.size() && i < 15; ++i)
        r[1 + i] = static_cast<std::uint8_t>(name[i]);
    std::copy(values.begin(), values.end(), r.begin() + 16);
    return r;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MixerDat, ParsesRecordsAndRepairsWhatADamagedFileHolds) {
    // Each value lies within the limit that the last case shows for its place, so parsing returns
    // all eight unchanged.
    const std::array<std::uint8_t, 8> v{31, 8, 8, 20, 20, 6, 6, 8};
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<mixer::NamedPreset> expected;
    };
    // Bytes short of a full record are ignored: 24 + 3 bytes give one preset, 23 bytes none. A
    // claimed name length of 255 is cut to the 15 bytes there is room for. Values above their
    // limit come down to it, so eight times 99 becomes 31, 15, 15, 31, 31, 11, 11, 8.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one", Record("Live", v), {{"Live", {v}}}},
        {"bytes after the name are not part of it", Record("LiveXYZ", v, 4), {{"Live", {v}}}},
        {"trailing short record", Record("Live", v) + Bytes{5, 'S', 't'}, {{"Live", {v}}}},
        {"23 bytes", Bytes(23, 7), {}},
        {"name length 255", Record("ABCDEFGHIJKLMNO", v, 255), {{"ABCDEFGHIJKLMNO", {v}}}},
        {"values out of range",
         Record("X", {99, 99, 99, 99, 99, 99, 99, 99}),
         {{"X", {{31, 15, 15, 31, 31, 11, 11, 8}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mixer::ParseMixerPresets(c.bytes), c.expected);
    }
}

TEST(MixerDat, SerializesNamesCutToFifteenBytesAndReadsBackTheSame) {
    // The second name has twenty characters and loses its last five, the non-ASCII one among them.
    // The empty name checks that a record of length 0 still comes back as a preset.
    const std::vector<mixer::NamedPreset> presets{
        {"Live", {{1, 2, 3, 4, 5, 6, 7, 8}}},
        {QString::fromUtf8("Twenty characters\u00AE!!"), {{0, 0, 0, 0, 0, 0, 0, 1}}},
        {"", {{31, 15, 15, 31, 31, 11, 11, 4}}}};
    const Bytes bytes = mixer::SerializeMixerPresets(presets);
    // Three records of 24 bytes, so offsets 24 and 48 below are the length bytes of the second and
    // third.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 24), Record("Live", {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(bytes[24], 15);
    EXPECT_EQ(bytes[48], 0);
    const auto back = mixer::ParseMixerPresets(bytes);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], presets[0]);
    EXPECT_EQ(back[1].name, "Twenty characte");
    EXPECT_EQ(back[2], presets[2]);
}

TEST(MixerFile, TwoProgramsSavingAtOnceEachLeaveAWholeFileAndNoTemporary) {
    const std::filesystem::path dir = testsupport::MakeTempFolder("mixerdat");
    const std::filesystem::path path = dir / "MIXER.DAT";
    const std::array<std::uint8_t, 8> v{31, 8, 8, 20, 20, 6, 6, 8};
    const std::vector<mixer::NamedPreset> mine{{"Mine", {v}}};
    // A torn file would match neither list: cut after 24 bytes, this one would hold Theirs alone.
    const std::vector<mixer::NamedPreset> theirs{{"Theirs", {v}}, {"Second", {v}}};
    // Another MERIDOLA of another Windows directory shares the program folder.
    const pid_t other = fork();
    if (other == 0) {
        bool ok = true;
        for (int i = 0; i < 200; ++i)
            ok = mixer::WriteMixerFile(path, theirs) && ok;
        // Leaves without returning into the test runner, which the child inherited with the fork,
        // and hands its result over as the exit status.
        _exit(ok ? 0 : 1);
    }
    bool ok = true;
    for (int i = 0; i < 200; ++i) {
        ok = mixer::WriteMixerFile(path, mine) && ok;
        // The other process may have replaced the file since the save above, so either list is
        // right, but a missing or partial file is not.
        const auto read = mixer::ReadMixerFile(path);
        ASSERT_EQ(read.state, mixer::MixerFileState::Read);
        ASSERT_TRUE(read.presets == mine || read.presets == theirs) << read.presets.size();
    }
    int status = 0;
    // The other process has to be finished before the entries are counted, since it could still
    // have a temporary file in the folder.
    waitpid(other, &status, 0);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
    std::filesystem::remove_all(dir);
}

TEST(MixerFile, AFifoInItsPlaceIsUnreadableAtOnceAndASaveFailureIsListed) {
    const std::filesystem::path dir = testsupport::MakeTempFolder("mixerdat");
    const std::filesystem::path path = dir / "MIXER.DAT";
    // A plain blocking open of a FIFO for reading waits for a writer. None comes here, so such a
    // read would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(mixer::ReadMixerFile(path).state, mixer::MixerFileState::Unreadable);
    // Takes out failures recorded earlier, so that the list below holds just the one caused here.
    platform::TakeSaveFailures();
    const std::filesystem::path gone = dir / "no-such-folder" / "MIXER.DAT";
    EXPECT_FALSE(mixer::WriteMixerFile(gone, {}));
    EXPECT_EQ(platform::TakeSaveFailures(),
              (std::vector<platform::SaveFailure>{{gone.string(), "No such file or directory"}}));
    std::filesystem::remove_all(dir);
}

} // namespace
