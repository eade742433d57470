// The MCI sequencer on a clock of the test's, playing through the MIDI Mapper into the MIDI
// Monitor; and once on the system's clock with its own thread.
#include "platform/windows/mcisequencer.h"

#include "card/synth.h"
#include "platform/windows/midiout.h"
#include "platform/windows/profile.h"
#include "tests/support/smfbytes.h"
#include "tests/support/testwindir.h"
#include "tests/unit/player/holdingdriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <future>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace smftest;
using namespace platform;

namespace {

// Plays into the MIDI Monitor, whose log shows what reached the device. The clock stands still
// until a test moves `now_us`, and the tests call `Service` themselves, so nothing depends on real
// time.
class Sequencer : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops drivers an earlier test may have left loaded, before the mapper is pointed at the
        // monitor in this test's own directory.
        UnloadMidiDrivers();
        WritePrivateProfileString("MIDIMapper", std::string_view("Device"),
                                  std::string_view("MIDI Monitor"), "SYSTEM.INI");
    }
    void TearDown() override { UnloadMidiDrivers(); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = windir.file(name);
        testsupport::WriteFile(path, bytes);
        return path.string();
    }
    // The monitor's lines without their time stamps.
    std::vector<std::string> Logged() const {
        std::vector<std::string> messages;
        std::istringstream in(testsupport::ReadFile(windir.file("MIDIMON.LOG")));
        // Cuts each line after its first space. In a line without one, `npos + 1` wraps to 0 and
        // the whole line stays.
        for (std::string line; std::getline(in, line);)
            messages.push_back(line.substr(line.find(' ') + 1));
        return messages;
    }
    // Returns the lines after the first `seen` and moves `seen` to the end. Calling it and
    // ignoring the result therefore skips what has been logged so far.
    std::vector<std::string> LoggedSince(std::size_t& seen) const {
        auto all = Logged();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }
    std::uint32_t PositionMs(MciSequencer& seq) {
        std::uint32_t ms = 0;
        EXPECT_EQ(seq.Position(ms), MCIERR_NOERROR);
        return ms;
    }

    testsupport::TempWindowsDirectory windir;
    // Microseconds. Declared before `seq`, whose clock reads it, so it has its value by the time
    // the sequencer is built.
    std::int64_t now_us = 1000000;
    MciSequencer seq{[this] { return now_us; }};
    std::size_t seen = 0;
};

using Lines = std::vector<std::string>;

// Program 5, then a note held for a second, at 120 beats a minute and 96 ticks a quarter.
const std::string kSong = Smf(
    0, 96,
    {B({0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64, 0x81, 0x40, 0x80, 0x3C, 0x40}) + kEndOfTrack});

// The note's length `81 40` is 1 * 128 + 64 = 192 ticks, two quarters of 500 ms, which gives the
// 1000 ms checked below.
TEST_F(Sequencer, SendsEachEventWhenItsTimeHasComeAndStopsAtTheEnd) {
    ASSERT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_NOERROR);
    ASSERT_EQ(seq.SetTimeFormat(MCI_FORMAT_MILLISECONDS), MCIERR_NOERROR);
    std::uint32_t length = 0;
    ASSERT_EQ(seq.Length(length), MCIERR_NOERROR);
    EXPECT_EQ(length, 1000u);
    EXPECT_TRUE(Logged().empty()); // the device is opened only to play

    ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
    // `Service` sends what is due and returns the microseconds until the next event, or -1 once
    // the song is over.
    EXPECT_EQ(seq.Service(), 1000000); // the note-off is a second away
    EXPECT_EQ(LoggedSince(seen), (Lines{"C0 05", "90 3C 64"}));
    // One millisecond short of the note-off: nothing may go out yet.
    now_us += 999000;
    seq.Service();
    EXPECT_TRUE(LoggedSince(seen).empty());
    EXPECT_EQ(PositionMs(seq), 999u);
    now_us += 1000;
    EXPECT_EQ(seq.Service(), -1);
    EXPECT_EQ(LoggedSince(seen), (Lines{"80 3C 40"}));
    EXPECT_EQ(seq.Mode(), McMode::Stopped);
    now_us += 5000000;
    EXPECT_EQ(PositionMs(seq), 1000u); // the end, however long ago
}

TEST_F(Sequencer, PauseSilencesHeldNotesAndHoldsThePositionUntilResumed) {
    ASSERT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_NOERROR);
    ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
    seq.Service();
    // A quarter of the way into the held note.
    now_us += 250000;
    ASSERT_EQ(seq.Pause(), MCIERR_NOERROR);
    // Moves `seen` past the song's start and the note-off sent by the pause, so the check after
    // the resume sees new lines only.
    LoggedSince(seen);
    // Velocity 00 marks the sequencer's own note-off; the song's has 40.
    EXPECT_EQ(Logged().back(), "80 3C 00");
    // Ten seconds of pause must not count toward the position.
    now_us += 10000000;
    EXPECT_EQ(PositionMs(seq), 250u);
    EXPECT_EQ(seq.Mode(), McMode::Paused);
    ASSERT_EQ(seq.Resume(), MCIERR_NOERROR);
    seq.Service();
    // The channel's program comes back before the song goes on.
    EXPECT_EQ(LoggedSince(seen), (Lines{"C0 05"}));
    // 250 ms were played before the pause, so 750 ms remain. The song's own note-off still goes
    // out, although the pause already silenced the note.
    now_us += 750000;
    seq.Service();
    EXPECT_EQ(LoggedSince(seen), (Lines{"80 3C 40"}));
}

// Seeking into a song must leave the channel as if everything before had been played, without
// sounding the notes already past.
TEST_F(Sequencer, SeekingToTheMiddlePlaysFromThereWithTheChannelsSetAsTheSongLeftThem) {
    // 120,000 ms: 240 quarters; bank, program, volume and a bend early on, a note at 60 s.
    std::string track =
        B({0x00, 0xB1, 0x00, 0x02, 0x00, 0xC1, 0x10, 0x00, 0xB1, 0x07, 0x50, 0x00, 0xE1, 0x00,
           0x50, 0x00, 0xB1, 0x06, 0x0C, 0x00, 0x91, 0x30, 0x64, 0x60, 0x81, 0x30, 0x00});
    // The delta `D9 20` is 0x59 * 128 + 32 = 11,424. It counts from the note-off at tick 96, which
    // gives 11,520 ticks, or 120 quarters of 500 ms.
    track += B({0xD9, 0x20, 0x91, 0x3C, 0x64}); // 11,424 ticks on: tick 11,520, 60,000 ms
    // `DA 00` is 0x5A * 128 = 11,520 ticks.
    track += B({0xDA, 0x00, 0xFF, 0x2F, 0x00}); // 11,520 more: the end at 120,000 ms
    ASSERT_EQ(seq.Open(Write("long.mid", Smf(0, 96, {track}))), MCIERR_NOERROR);
    std::uint32_t length = 0;
    seq.Length(length);
    ASSERT_EQ(length, 120000u);

    // The position falls exactly on the second note, which must be played and not skipped as past.
    ASSERT_EQ(seq.Seek(60000), MCIERR_NOERROR);
    EXPECT_EQ(PositionMs(seq), 60000u);
    ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
    seq.Service();
    // Bank before program; data entry is not chased; no note from before the position.
    EXPECT_EQ(LoggedSince(seen), (Lines{"B1 00 02", "C1 10", "B1 07 50", "E1 00 50", "91 3C 64"}));
    // Thirty seconds on from the 60 s sought, not from the start of the song.
    now_us += 30000000;
    EXPECT_EQ(PositionMs(seq), 90000u);
}

TEST_F(Sequencer, SeekWhilePlayingStopsThereAndPlayPlaysOn) {
    ASSERT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_NOERROR);
    ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
    seq.Service();
    ASSERT_EQ(seq.Seek(0), MCIERR_NOERROR);
    EXPECT_EQ(seq.Mode(), McMode::Stopped);
    // The first two lines come from `Service`; the third is the seek silencing the note that was
    // sounding.
    EXPECT_EQ(LoggedSince(seen), (Lines{"C0 05", "90 3C 64", "80 3C 00"}));
    ASSERT_EQ(seq.Resume(), MCIERR_UNSUPPORTED_FUNCTION); // only a pause resumes
    ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
    seq.Service();
    // The program appears once: at position 0 there is nothing earlier to restore, and the song
    // sends it itself.
    EXPECT_EQ(LoggedSince(seen), (Lines{"C0 05", "90 3C 64"}));
}

TEST_F(Sequencer, SystemExclusiveMessagesGoOutWholeAsLongMessages) {
    // The length byte 0A counts the ten bytes after F0, up to and including F7. It belongs to the
    // file format and must not reach the device, so eleven bytes are logged.
    const std::string song = Smf(0, 96,
                                 {B({0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F,
                                     0x00, 0x41, 0xF7, 0x00, 0x90, 0x3C, 0x64}) +
                                  kEndOfTrack});
    ASSERT_EQ(seq.Open(Write("gs.mid", song)), MCIERR_NOERROR);
    ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
    seq.Service();
    // Everything lies at tick 0, so one `Service` call plays the whole song. The song never ends
    // its note; the sequencer adds the last line when it stops.
    EXPECT_EQ(Logged(), (Lines{"F0 41 10 42 12 40 00 7F 00 41 F7", "90 3C 64", "80 3C 00"}));
    EXPECT_EQ(seq.Mode(), McMode::Stopped);
}

// Without an open file the calls fail with one code, and `ErrorText` can still explain it.
TEST_F(Sequencer, OperationsWithoutAFileAnswerNoDeviceOpen) {
    std::uint32_t ms = 0;
    EXPECT_EQ(seq.Play(), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(seq.Seek(0), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(seq.Position(ms), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(seq.Close(), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(seq.ErrorText(MCIERR_INVALID_DEVICE_ID), "No MCI device open");
}

// `size` is given apart because the contents hold zero bytes, at which a plain C string would end.
// `name` becomes the name of the test case.
struct OpenFailure {
    const char* name;
    const char* contents; // nullptr: no file at all
    std::size_t size;
    MCIERROR code;
    const char* text;
};

class SequencerOpen : public Sequencer, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(SequencerOpen, RefusesTheFileWithItsCodeAndText) {
    const OpenFailure& c = GetParam();
    const std::string path = c.contents ? Write("bad.mid", std::string(c.contents, c.size))
                                        : windir.file("none.mid").string();
    const MCIERROR code = seq.Open(path);
    EXPECT_EQ(code, c.code);
    EXPECT_NE(seq.ErrorText(code).find(c.text), std::string::npos) << seq.ErrorText(code);
    // A refused file must not leave the sequencer half open.
    EXPECT_FALSE(seq.IsOpen());
}

// "CutShort" has a 14-byte header and an 8-byte track header that promises 0x10 = 16 bytes, but
// two follow: 24 bytes in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequencerOpen,
    ::testing::Values(OpenFailure{"Missing", nullptr, 0, MCIERR_FILE_NOT_FOUND, "cannot be found"},
                      OpenFailure{"NotMidi", "RIFF\0\0\0\0", 8, MCIERR_INVALID_FILE,
                                  "no MThd header"},
                      OpenFailure{"CutShort", "MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x10\0\x90", 24,
                                  MCIERR_INVALID_FILE, "cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sequencer, RefusesWhatItCannotDo) {
    ASSERT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_NOERROR);
    // A second open is refused and leaves the first file in use, as the seeks below show.
    EXPECT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_DEVICE_OPEN);
    EXPECT_EQ(seq.SetTimeFormat(3), MCIERR_BAD_TIME_FORMAT);
    // The song lasts 1000 ms. Its very end is a valid position; one millisecond more is not.
    EXPECT_EQ(seq.Seek(1001), MCIERR_OUTOFRANGE);
    EXPECT_EQ(seq.Seek(1000), MCIERR_NOERROR);
    EXPECT_EQ(seq.Close(), MCIERR_NOERROR);
    EXPECT_FALSE(seq.IsOpen());
    // Each of these codes needs a text of its own, not the one for unknown codes.
    for (MCIERROR code : {MCIERR_DEVICE_OPEN, MCIERR_BAD_TIME_FORMAT, MCIERR_OUTOFRANGE,
                          MCIERR_SEQ_PORT_INUSE, MCIERR_SEQ_PORT_MAPNODEVICE})
        EXPECT_EQ(seq.ErrorText(code).find("Unknown"), std::string::npos) << code;
}

TEST_F(Sequencer, AMapperSetUpForAMissingDeviceRefusesToPlay) {
    WritePrivateProfileString("MIDIMapper", std::string_view("Device"),
                              std::string_view("Gone Synth"), "SYSTEM.INI");
    // Opening succeeds, because the mapper's device is not needed before `Play`.
    ASSERT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_NOERROR);
    EXPECT_EQ(seq.Play(), MCIERR_SEQ_PORT_MAPNODEVICE);
    EXPECT_EQ(seq.Mode(), McMode::Stopped);
    // No log means that the song was not sent to the monitor in place of the missing device.
    EXPECT_FALSE(std::filesystem::exists(windir.file("MIDIMON.LOG")));
}

TEST_F(Sequencer, AnotherProgramHoldingTheDeviceKeepsTheSongFromPlaying) {
    HMIDIOUT other = 0;
    // Opening the mapper also takes the device behind it, so the sequencer finds the monitor in
    // use.
    ASSERT_EQ(midiOutOpen(&other, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_NOERROR);
    EXPECT_EQ(seq.Play(), MCIERR_SEQ_PORT_INUSE);
    midiOutClose(other);
    // The failed `Play` left the file open, so a second try is enough once the device is free.
    EXPECT_EQ(seq.Play(), MCIERR_NOERROR);
}

TEST_F(Sequencer, WithoutASetupTheMapperPlaysToTheFirstDeviceTheCardsSynth) {
    // Writing no value removes the entry that `SetUp` made.
    WritePrivateProfileString("MIDIMapper", std::string_view("Device"), std::nullopt, "SYSTEM.INI");
    MIDIOUTCAPS caps{};
    ASSERT_EQ(midiOutGetDevCaps(MIDI_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "MIDI Mapper");
    EXPECT_EQ(caps.wTechnology, MOD_MAPPER);

    // The synth's state outlasts a test, so it is cleared before its last messages are read.
    card::ResetSynth();
    ASSERT_EQ(seq.Open(Write("song.mid", kSong)), MCIERR_NOERROR);
    ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
    seq.Service();
    const card::SynthStatus status = card::ReadSynthStatus();
    // Guards the index below, which would wrap around with fewer than two messages.
    ASSERT_GE(status.last.size(), 2u);
    EXPECT_EQ(status.last[status.last.size() - 2], "C0 05");
    EXPECT_EQ(status.last.back(), "90 3C 64");
    EXPECT_FALSE(std::filesystem::exists(windir.file("MIDIMON.LOG")));
}

TEST(SequencerThread, PlaysASongToItsEndOnItsOwn) {
    testsupport::TempWindowsDirectory windir;
    UnloadMidiDrivers();
    WritePrivateProfileString("MIDIMapper", std::string_view("Device"),
                              std::string_view("MIDI Monitor"), "SYSTEM.INI");
    // Three notes 20 ms apart (96 ticks a quarter at 120 bpm: 4 ticks is about 20.8 ms).
    const std::string song =
        Smf(0, 96,
            {B({0x00, 0x90, 0x3C, 0x64, 0x04, 0x90, 0x3E, 0x64, 0x04, 0x90, 0x40, 0x64,
                0x04, 0x80, 0x3C, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x40, 0x00}) +
             kEndOfTrack});
    testsupport::WriteFile(windir.file("song.mid"), song);
    {
        // No clock is given, so the sequencer runs on its own thread and nobody calls `Service`.
        // The scope destroys it before the log is read.
        MciSequencer seq;
        ASSERT_EQ(seq.Open(windir.file("song.mid").string()), MCIERR_NOERROR);
        ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
        // Polls for at least five seconds (500 times 10 ms) before giving up; the song itself
        // takes 12 ticks, about 62.5 ms.
        for (int i = 0; i < 500 && seq.Mode() == McMode::Playing; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(seq.Mode(), McMode::Stopped);
    }
    std::vector<std::string> messages;
    std::istringstream in(testsupport::ReadFile(windir.file("MIDIMON.LOG")));
    for (std::string line; std::getline(in, line);)
        messages.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(messages,
              (Lines{"90 3C 64", "90 3E 64", "90 40 64", "80 3C 00", "80 3E 00", "80 40 00"}));
    UnloadMidiDrivers();
}

TEST(SequencerThread, PlaysInRealTimeExactlyWhereTheSystemGrantsItAndOnlyWhenAsked) {
    // Whether this process may schedule a thread of its own in real time at all.
    std::promise<void> finish;
    // A separate thread is tried, so the test's own scheduling stays as it was. It waits on the
    // future and so is certain to be alive when its priority is changed.
    std::thread probe([done = finish.get_future()] { done.wait(); });
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    const bool allowed = pthread_setschedparam(probe.native_handle(), SCHED_FIFO, &param) == 0;
    // Without this the probe would wait on and `join` would never return.
    finish.set_value();
    probe.join();

    // The default asks for real time and, where the system refuses, goes on without it instead of
    // failing.
    EXPECT_EQ(MciSequencer().PlaysInRealTime(), allowed);
    EXPECT_FALSE(MciSequencer(MciSequencer::Priority::Normal).PlaysInRealTime());
}

// The holding driver as the test reaches it: the module the host loaded, by its file.
class HoldingDevice {
public:
    // Loading a file that is already loaded gives the same module, even when the host reached it
    // through a link. The functions found here therefore act on the very buffer and messages the
    // sequencer's driver keeps.
    HoldingDevice() {
        module_ = dlopen(MERIDOLA_HOLDING_DRIVER, RTLD_NOW | RTLD_LOCAL);
        if (module_ == nullptr)
            throw std::runtime_error(std::string("cannot load the holding driver: ") + dlerror());
        Clear = Find<HoldingDriverClearFn>("HoldingDriverClear");
        Await = Find<HoldingDriverAwaitFn>("HoldingDriverAwait");
        Holds = Find<HoldingDriverHoldsFn>("HoldingDriverHolds");
        GiveBack = Find<HoldingDriverGiveBackFn>("HoldingDriverGiveBack");
        Count = Find<HoldingDriverCountFn>("HoldingDriverCount");
        // Forgets what an earlier test may have left, in case the module stayed loaded.
        Clear();
    }
    // The function pointers below must not be called after this.
    ~HoldingDevice() { dlclose(module_); }
    // A copy would close the same handle a second time.
    HoldingDevice(const HoldingDevice&) = delete;
    HoldingDevice& operator=(const HoldingDevice&) = delete;

    HoldingDriverClearFn Clear;
    HoldingDriverAwaitFn Await;
    HoldingDriverHoldsFn Holds;
    HoldingDriverGiveBackFn GiveBack;
    HoldingDriverCountFn Count;

private:
    // Throws rather than return null, so a constructed object has all its functions.
    template <typename Fn> Fn Find(const char* name) {
        auto* fn = reinterpret_cast<Fn>(dlsym(module_, name));
        if (fn == nullptr)
            throw std::runtime_error(std::string("the holding driver lacks ") + name);
        return fn;
    }
    void* module_ = nullptr;
};

// The sequencer on its own thread, playing through the MIDI Mapper to the holding device.
class SequencerWithSlowDevice : public ::testing::Test {
protected:
    // Installs the driver as a user would, with a link in SYSTEM and an entry under `[drivers]`,
    // then makes it the mapper's device. It returns once the device holds the SysEx buffer, so
    // each test starts with the song waiting there.
    void SetUp() override {
        UnloadMidiDrivers();
        std::filesystem::create_directories(windir.file("SYSTEM"));
        std::filesystem::create_symlink(MERIDOLA_HOLDING_DRIVER,
                                        windir.file("SYSTEM") / "holddrv.drv");
        WritePrivateProfileString("drivers", std::string_view("midi3"),
                                  std::string_view("holddrv.drv"), "SYSTEM.INI");
        WritePrivateProfileString("MIDIMapper", std::string_view("Device"),
                                  std::string_view("Holding"), "SYSTEM.INI");
        testsupport::WriteFile(windir.file("sysex.mid"), kSysExThenNote);
        ASSERT_EQ(seq.Open(windir.file("sysex.mid").string()), MCIERR_NOERROR);
        ASSERT_EQ(seq.Play(), MCIERR_NOERROR);
        ASSERT_TRUE(device.Await(0)) << "the message never reached the device";
    }
    void TearDown() override {
        // Closing comes first, so the sequencer is done with the device before its driver is
        // unloaded. The result is ignored because the "Close" case has already closed it.
        seq.Close();
        UnloadMidiDrivers();
    }

    // A SysEx message, then at once a note that ends a second later.
    static inline const std::string kSysExThenNote =
        Smf(0, 96,
            {B({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0x90, 0x3C, 0x64, 0x81, 0x40,
                0x80, 0x3C, 0x40}) +
             kEndOfTrack});
    // Short messages are packed with the status in the lowest byte: 90 3C 64 becomes 0x00643C90.
    static constexpr std::uint32_t kNoteOn = 0x00643C90;
    // 80 3C 00, the sequencer's own note-off; the song's would be 0x00403C80.
    static constexpr std::uint32_t kNoteSilenced = 0x00003C80;

    testsupport::TempWindowsDirectory windir;
    HoldingDevice device;
    // Declared last and so destroyed first, while `device` still keeps the module loaded.
    MciSequencer seq;
};

// One way of ending playback and the mode it must leave. `run` is a plain function pointer, so the
// lambdas given for it cannot capture anything.
struct Halt {
    const char* name;
    MCIERROR (*run)(MciSequencer&);
    McMode mode;
};
// GoogleTest finds this by its name and argument; without it a failure would show the struct as
// raw bytes.
void PrintTo(const Halt& halt, std::ostream* out) {
    *out << halt.name;
}

class SequencerHaltedWithSlowDevice : public SequencerWithSlowDevice,
                                      public ::testing::WithParamInterface<Halt> {};

// Halting must not wait for a device that will not finish by itself. The test never calls
// `GiveBack` here, so an empty device afterwards means that the driver was reset.
TEST_P(SequencerHaltedWithSlowDevice, AnswersWhileTheDeviceHoldsALongMessageAndTakesItBack) {
    std::uint32_t ms = 0;
    EXPECT_EQ(seq.Position(ms), MCIERR_NOERROR);
    EXPECT_EQ(seq.Mode(), McMode::Playing);
    // The buffer is still held, so the two answers above came without waiting for it.
    EXPECT_TRUE(device.Holds()) << "the position waited for the device";

    EXPECT_EQ(GetParam().run(seq), MCIERR_NOERROR);
    EXPECT_EQ(seq.Mode(), GetParam().mode);
    EXPECT_FALSE(device.Holds()) << "the buffer was left with the device";
    EXPECT_EQ(device.Count(kNoteOn), 0u) << "the song went on after it was halted";
}

INSTANTIATE_TEST_SUITE_P(
    Halts, SequencerHaltedWithSlowDevice,
    ::testing::Values(Halt{"Stop", [](MciSequencer& s) { return s.Stop(); }, McMode::Stopped},
                      Halt{"Seek", [](MciSequencer& s) { return s.Seek(0); }, McMode::Stopped},
                      Halt{"Close", [](MciSequencer& s) { return s.Close(); }, McMode::NotOpen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerWithSlowDevice, TheSongGoesOnOnceTheDeviceHandsTheMessageBack) {
    EXPECT_EQ(device.Count(kNoteOn), 0u) << "the note overtook the message";
    // The notification to the mapper's client is what lets the sequencer's thread go on to the
    // note.
    device.GiveBack();
    ASSERT_TRUE(device.Await(kNoteOn));
    // The note lasts a second; stopping within that time makes the sequencer silence it, which the
    // count below looks for.
    EXPECT_EQ(seq.Stop(), MCIERR_NOERROR);
    EXPECT_EQ(device.Count(kNoteSilenced), 1u);
}

// Unlike the halts above, a pause does not take the buffer back. The device may finish it in the
// meantime, and the note must then be played exactly once after the resume.
TEST_F(SequencerWithSlowDevice, APauseLeavesTheMessageWithTheDeviceAndTheResumePlaysOn) {
    ASSERT_EQ(seq.Pause(), MCIERR_NOERROR);
    EXPECT_EQ(seq.Mode(), McMode::Paused);
    EXPECT_TRUE(device.Holds());
    device.GiveBack();
    ASSERT_EQ(seq.Resume(), MCIERR_NOERROR);
    ASSERT_TRUE(device.Await(kNoteOn));
    EXPECT_EQ(device.Count(kNoteOn), 1u);
}

} // namespace
