// The fake Emux card keeps the driver's SoundFont patch rules, so that upload code tested on
// it meets the faults the driver answers.
#include "tests/support/fakeemux/fakeemuxstate.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <sound/sfnt_info.h>

#include <alsa/hwdep.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Lays out one patch as the load ioctl takes it: the header, then the payload directly behind it.
// The length field counts the payload without the header, so a 4-byte payload gives len 4.
std::vector<unsigned char> Record(int type, std::vector<unsigned char> payload, int optarg = 0) {
    soundfont_patch_info header{};
    header.key = SNDRV_OSS_SOUNDFONT_PATCH;
    header.type = static_cast<short>(type);
    header.optarg = static_cast<short>(optarg);
    header.len = static_cast<int>(payload.size());
    std::vector<unsigned char> record(sizeof header + payload.size());
    std::memcpy(record.data(), &header, sizeof header);
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!payload.empty())
        std::memcpy(record.data() + sizeof header, payload.data(), payload.size());
    return record;
}

// The open parameters are all zero.
std::vector<unsigned char> OpenRecord() {
    return Record(SNDRV_SFNT_OPEN_PATCH, std::vector<unsigned char>(sizeof(soundfont_open_parm)));
}

// The 64 bytes after the sample's description stand for its data, so the payload is longer than
// the bare structure.
std::vector<unsigned char> SampleRecord() {
    return Record(SNDRV_SFNT_LOAD_DATA,
                  std::vector<unsigned char>(sizeof(soundfont_sample_info) + 64));
}

// `voices` voice records for bank/instrument; `room` of them fit in the payload.
std::vector<unsigned char> InfoRecord(int bank, int instrument, int voices, int mode,
                                      int room = -1) {
    // The header states `voices` as given, even when the payload holds fewer. That is how a test
    // makes a record that promises more than it carries.
    const soundfont_voice_rec_hdr header{static_cast<unsigned char>(bank),
                                         static_cast<unsigned char>(instrument),
                                         static_cast<char>(voices), static_cast<char>(mode)};
    // With room left at -1 the payload fits the count. A negative count becomes 0 before the cast
    // to size_t, where -1 would turn into a huge size. For voices 3 and room 2, the header says 3
    // and two records follow.
    std::vector<unsigned char> payload(
        sizeof header + static_cast<std::size_t>(room < 0 ? (voices > 0 ? voices : 0) : room) *
                            sizeof(soundfont_voice_info));
    std::memcpy(payload.data(), &header, sizeof header);
    return Record(SNDRV_SFNT_LOAD_INFO, payload);
}

std::vector<unsigned char> CloseRecord() {
    return Record(SNDRV_SFNT_CLOSE_PATCH, {});
}

// Gives each test an open device on a state file in a temporary directory of its own, so that
// counts start from nothing.
class FakeEmuxFontTest : public ::testing::Test {
protected:
    FakeEmuxFontTest() {
        ::setenv("FAKE_EMUX_STATE", dir.file("fakeemux.state").c_str(), 1);
        // The state path is set before this open, so the device works on this test's file from the
        // start.
        EXPECT_EQ(snd_hwdep_open(&hwdep, "hw:0,2", 0), 0);
    }
    ~FakeEmuxFontTest() override {
        if (hwdep)
            snd_hwdep_close(hwdep);
    }
    // Takes the record by value because the ioctl wants a writable pointer, while some callers
    // hold const records. The result is 0 or a negative errno.
    int Send(std::vector<unsigned char> record) {
        return snd_hwdep_ioctl(hwdep, SNDRV_EMUX_IOCTL_LOAD_PATCH, record.data());
    }

    testsupport::TempWindowsDirectory dir;
    snd_hwdep_t* hwdep = nullptr;
};

TEST_F(FakeEmuxFontTest, RecordsBeforeAnOpenPatchAreBusy) {
    // Samples, voices, close and remove all need an open patch, so each of the four is refused.
    for (const auto& record : {SampleRecord(), InfoRecord(0, 0, 1, SNDRV_SFNT_WR_APPEND),
                               CloseRecord(), Record(SNDRV_SFNT_REMOVE_INFO, {}, 0)})
        EXPECT_EQ(Send(record), -EBUSY);
    ASSERT_EQ(Send(OpenRecord()), 0);
    EXPECT_EQ(Send(OpenRecord()), -EBUSY); // one open patch at a time
    EXPECT_EQ(Send(SampleRecord()), 0);
    EXPECT_EQ(Send(CloseRecord()), 0);
    EXPECT_EQ(Send(SampleRecord()), -EBUSY); // closed: open again first
    const fakeemux::State s = fakeemux::Read();
    // Three sample records were sent, but the ones before the open and after the close were
    // refused and must not count.
    EXPECT_EQ(s.samples, 1u);
    EXPECT_EQ(s.fonts, 1u);
}

TEST_F(FakeEmuxFontTest, VoiceCountsOutsideOneToNinetyNineOrMissingAreInvalid) {
    ASSERT_EQ(Send(OpenRecord()), 0);
    // `room` is the number of voice records that really follow the header, and -1 makes it match
    // `voices`.
    struct Case {
        int voices, room, result;
    };
    for (const Case c : {Case{0, 0, -EINVAL}, Case{-1, 0, -EINVAL}, Case{100, 100, -EINVAL},
                         Case{3, 2, -EINVAL}, Case{1, -1, 0}, Case{99, -1, 0}})
        EXPECT_EQ(Send(InfoRecord(0, 1, c.voices, SNDRV_SFNT_WR_APPEND, c.room)), c.result)
            << c.voices << " voices, room for " << c.room;
    // Eight bytes are too few for even the sample's description.
    EXPECT_EQ(Send(Record(SNDRV_SFNT_LOAD_DATA, std::vector<unsigned char>(8))), -EINVAL);
    // The two accepted records add up to 1 + 99 = 100, so the refused ones left nothing behind.
    EXPECT_EQ(fakeemux::Read().voices, 100u);
}

TEST_F(FakeEmuxFontTest, WriteModesAppendRefuseOrReplaceAPresetOfTheOpenFont) {
    ASSERT_EQ(Send(OpenRecord()), 0);
    EXPECT_EQ(Send(InfoRecord(0, 5, 2, SNDRV_SFNT_WR_APPEND)), 0);
    EXPECT_EQ(Send(InfoRecord(0, 5, 1, SNDRV_SFNT_WR_APPEND)), 0);
    // Bank 0, instrument 5 already has voices in this font, and exclusive mode refuses to add to
    // them.
    EXPECT_EQ(Send(InfoRecord(0, 5, 1, SNDRV_SFNT_WR_EXCLUSIVE)), -EINVAL);
    EXPECT_EQ(Send(InfoRecord(1, 5, 1, SNDRV_SFNT_WR_EXCLUSIVE)), 0); // another bank
    EXPECT_EQ(Send(InfoRecord(0, 5, 4, SNDRV_SFNT_WR_REPLACE)), 0);   // 3 go, 4 come
    EXPECT_EQ(Send(InfoRecord(0, 5, 1, 3)), -EINVAL);                 // no such mode
    fakeemux::State s = fakeemux::Read();
    EXPECT_EQ(s.font_voices[0][5], 4);
    // Four voices in bank 0 and one in bank 1 remain.
    EXPECT_EQ(s.voices, 5u);

    // The argument carries the bank in its high byte and the instrument in its low byte: 1 << 8 |
    // 5 is bank 1, instrument 5.
    EXPECT_EQ(Send(Record(SNDRV_SFNT_REMOVE_INFO, {}, 1 << 8 | 5)), 0);
    EXPECT_EQ(Send(CloseRecord()), 0);
    ASSERT_EQ(Send(OpenRecord()), 0); // a new font: the last one's presets are not its own
    EXPECT_EQ(Send(InfoRecord(0, 5, 1, SNDRV_SFNT_WR_EXCLUSIVE)), 0);
    s = fakeemux::Read();
    // Removing bank 1's voice left 4, and the new font's voice makes 5 again.
    EXPECT_EQ(s.voices, 5u);
    EXPECT_EQ(s.font_voices[1][5], 0);
}

TEST_F(FakeEmuxFontTest, ReleasingTheDeviceClosesItsPatch) {
    ASSERT_EQ(Send(OpenRecord()), 0);
    // Closes with the patch still open and no close record sent. The reopening below stores the
    // new handle in the same member, so the destructor closes that one.
    snd_hwdep_close(hwdep);
    ASSERT_EQ(snd_hwdep_open(&hwdep, "hw:0,2", 0), 0);
    EXPECT_EQ(Send(SampleRecord()), -EBUSY);
    // The font begun before the release still counts, although the patch itself has ended.
    EXPECT_EQ(fakeemux::Read().fonts, 1u);
    EXPECT_EQ(Send(OpenRecord()), 0);
}

} // namespace
