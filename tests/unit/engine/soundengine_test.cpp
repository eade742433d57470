// The engine rendered offline: its level at the mixer's power-on settings, the limiter with
// the mixer at the top, the capture while it starts and stops, and timing at 48 kHz.
#include "card/monotonicclock.h"
#include "card/virtualcard.h"
#include "programs/awe32engine/limiter.h"
#include "programs/awe32engine/soundengine.h"
#include "tests/support/audioanalysis.h"
#include "tests/support/sinesoundfont.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace testsupport;
const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

void SetMixer(std::uint8_t reg, std::uint8_t value) {
    card::Out8(card::kMixerIndexPort, reg);
    card::Out8(card::kMixerDataPort, value);
}

struct Rendered {
    std::vector<float> left, right;
    float Peak() const {
        float peak = 0;
        for (float x : left)
            peak = std::max(peak, std::fabs(x));
        for (float x : right)
            peak = std::max(peak, std::fabs(x));
        return peak;
    }
};

class EngineRender : public ::testing::Test {
protected:
    void SetUp() override {
        shared = std::make_unique<card::EngineShared>();
        std::memset(shared.get(), 0, sizeof *shared);
        reader = std::make_unique<card::RingReader>(shared->ring);
    }
    std::unique_ptr<engine::SoundEngine> Make(const std::string& font, bool limiter = true,
                                              double rate = engine::kDefaultSampleRate) {
        auto e = std::make_unique<engine::SoundEngine>(*shared, *reader, limiter);
        fluid_settings_setnum(e->settings(), "synth.sample-rate", rate);
        std::string reason;
        EXPECT_TRUE(e->Open(font, &reason)) << reason;
        e->FollowDriverRate();
        return e;
    }
    void Send(std::uint32_t message) {
        card::RingAppendShort(shared->ring, message, card::MonotonicNowNs());
    }
    static Rendered Render(engine::SoundEngine& e, double seconds, int block = 256) {
        Rendered r;
        const auto frames = static_cast<std::size_t>(seconds * e.sample_rate());
        r.left.assign(frames, 0.0f);
        r.right.assign(frames, 0.0f);
        for (std::size_t at = 0; at < frames; at += block) {
            const int n = static_cast<int>(std::min<std::size_t>(block, frames - at));
            e.Render(n, r.left.data() + at, r.right.data() + at);
        }
        return r;
    }
    // Every key of the piano's middle at velocity 127 on the first 8 channels: 64 notes.
    void Chord64() {
        for (int n = 0; n < 64; ++n)
            Send(0x7F0090u | static_cast<std::uint32_t>(n % 8) |
                 static_cast<std::uint32_t>(36 + n) << 8);
    }

    TempWindowsDirectory windir;
    std::unique_ptr<card::EngineShared> shared;
    std::unique_ptr<card::RingReader> reader;
};

TEST_F(EngineRender, APianoNoteAtVelocity100PeaksNearMinus18DbfsAtPowerOnLevels) {
    auto e = Make(kTimGM6mb);
    Send(0x643C90);
    const float peak = Render(*e, 1.0).Peak();
    EXPECT_NEAR(20 * std::log10(peak), -18.0, 3.0);
}

TEST_F(EngineRender, SixtyFourNotesWithTheMixerAtTheTopStayBelowFullScale) {
    SetMixer(0x30, 31 << 3); // master
    SetMixer(0x34, 31 << 3); // MIDI
    SetMixer(0x42, 3 << 6);  // output gain x8
    SetMixer(0x44, 15 << 4); // treble
    SetMixer(0x46, 15 << 4); // bass
    for (bool limiter : {false, true}) {
        SCOPED_TRACE(limiter ? "limiter on" : "limiter off");
        SetUp();
        auto e = Make(kTimGM6mb, limiter);
        Chord64();
        const float peak = Render(*e, 1.0).Peak();
        if (limiter)
            EXPECT_LT(peak, 1.0f);
        else
            EXPECT_GT(peak, 1.0f); // what the limiter is there for
    }
}

// Registers written while the engine plays are heard from its next look at the card, a power
// cycle too.
TEST_F(EngineRender, FollowsAMixerWriteAndAPowerCycleWhilePlaying) {
    auto e = Make(kTimGM6mb);
    auto loud = [&] {
        Send(0x643C90);
        const float peak = Render(*e, 0.3).Peak();
        Send(0x003C80);
        Render(*e, 0.5);
        return peak > 0.01f;
    };
    ASSERT_TRUE(loud());
    e->FollowRegisters(); // nothing changed
    EXPECT_TRUE(loud());
    SetMixer(0x30, 0); // master off
    e->FollowRegisters();
    EXPECT_FALSE(loud());
    card::PowerCycle(); // master back at its power-on level
    e->FollowRegisters();
    EXPECT_TRUE(loud());
}

// An engine that has stopped rendering its silence plays the next note at once, and a note
// sounding when the control loop looks keeps sounding.
TEST_F(EngineRender, AQuietEngineStillPlaysTheNextNoteAndNeverCutsOneThatSounds) {
    auto e = Make(kTimGM6mb);
    Render(*e, 0.1);
    e->FollowQuiet(card::MonotonicNowNs()); // nothing played yet: quiet
    EXPECT_EQ(Render(*e, 0.2).Peak(), 0.0f);
    Send(0x643C90);
    EXPECT_GT(Render(*e, 0.3).Peak(), 0.01f);
    e->FollowQuiet(card::MonotonicNowNs()); // the note sounds: not quiet
    EXPECT_GT(Render(*e, 0.2).Peak(), 0.01f);
    // Long after its end, with no voice left, the engine is quiet again.
    Send(0x003C80);
    Render(*e, 2.0);
    e->FollowQuiet(card::MonotonicNowNs() + engine::SoundEngine::kQuietAfterNs + 1);
    EXPECT_EQ(Render(*e, 0.2).Peak(), 0.0f);
    Send(0x643C90);
    EXPECT_GT(Render(*e, 0.3).Peak(), 0.01f);
}

TEST(Limiter, LeavesAQuietSignalAsItWasAndNoSampleReachesFullScale) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> quiet(-0.5f, 0.5f), loud(-8.0f, 8.0f);
    std::vector<float> left(48000), right(48000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = quiet(random);
        right[i] = quiet(random) * 0.3f;
    }
    const std::vector<float> before_left = left, before_right = right;
    engine::Limiter limiter;
    limiter.SetRate(48000);
    limiter.Process(left.data(), right.data(), static_cast<int>(left.size()));
    EXPECT_EQ(left, before_left);
    EXPECT_EQ(right, before_right);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = loud(random);
    limiter.Process(left.data(), right.data(), static_cast<int>(left.size()));
    for (float x : left)
        ASSERT_LT(std::fabs(x), engine::Limiter::kCeiling + 1e-6f);
    // Recovered after the peaks: quiet again means unchanged again.
    std::vector<float> tail(48000, 0.25f), copy = tail;
    std::vector<float> tail_right = tail;
    limiter.Process(tail.data(), tail_right.data(), static_cast<int>(tail.size()));
    EXPECT_EQ(std::vector<float>(tail.end() - 1000, tail.end()),
              std::vector<float>(copy.end() - 1000, copy.end()));
}

// The capture is started and stopped while another thread renders as fast as it can: each
// file holds exactly the frames rendered while it was open, in one piece.
TEST_F(EngineRender, ACaptureHoldsEveryFrameRenderedWhileItStartsAndStops) {
    const std::string font = windir.file("sine.sf2").string();
    WriteFile(font, SineSoundFont({SinePreset{}}));
    auto e = Make(font);
    Send(0x7F3C90); // a sine held throughout
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> l(128), r(128);
        while (!done) {
            // A few times faster than real time: the writer is not starved of its disk.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            e->Render(128, l.data(), r.data());
        }
    });
    struct Join {
        std::atomic<bool>& done;
        std::thread& thread;
        ~Join() {
            done = true;
            thread.join();
        }
    } join{done, audio};
    for (int i = 0; i < 20; ++i) {
        const std::string path = windir.file("capture" + std::to_string(i) + ".wav").string();
        std::string reason;
        ASSERT_TRUE(e->StartCapture(path, &reason)) << reason;
        // A few blocks at least, however busy the machine; more for some files than others.
        for (int waited = 0; waited < 5000 && e->captured_frames() < 128u * (2 + i); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        e->StopCapture();
        const StereoAudio audio_file = ReadStereoWav(path);
        ASSERT_GT(audio_file.frames(), 0u);
        EXPECT_EQ(audio_file.frames(), e->captured_frames());
        EXPECT_EQ(audio_file.frames() % 128, 0u);
        // One piece: the sine never jumps (a lost block would break its phase).
        float step = 0;
        for (std::size_t k = 1; k < audio_file.left.size(); ++k)
            step = std::max(step, std::fabs(audio_file.left[k] - audio_file.left[k - 1]));
        EXPECT_LT(step, 0.1f);
    }
    EXPECT_EQ(e->CaptureProblem(), "");
}

TEST_F(EngineRender, ACaptureThatCannotBeWrittenSaysWhy) {
    auto e = Make(kTimGM6mb);
    std::string reason;
    EXPECT_FALSE(e->StartCapture(windir.file("missing/dir.wav").string(), &reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
    // A device (or a FIFO) is refused outright, without waiting for a reader.
    const std::string fifo = windir.file("fifo.wav").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/null"), fifo}) {
        EXPECT_FALSE(e->StartCapture(path, &reason)) << path;
        EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
    }
    // A disk that fills up (a file size limit stands in for it): the writes fail, and say so.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_TRUE(e->StartCapture(windir.file("full.wav").string(), &reason)) << reason;
    Render(*e, 1.0);
    e->StopCapture();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(e->CaptureProblem().find("cannot be written"), std::string::npos)
        << e->CaptureProblem();
}

// At 48 kHz a message stamped 200 frames before a 512-frame block is due one block (less
// FluidSynth's 64-frame block) after its stamp: at frame 248, sounding from FluidSynth's next
// block boundary, 256. At a fixed 44.1 kHz clock it would land at 320.
TEST_F(EngineRender, AtFortyEightKilohertzANoteLandsAtItsFrame) {
    const std::string font = windir.file("sine.sf2").string();
    WriteFile(font, SineSoundFont({SinePreset{}}));
    auto e = Make(font, true, 48000.0);
    ASSERT_EQ(e->sample_rate(), 48000.0);
    Render(*e, 0.1, 512); // aligned with FluidSynth's blocks
    const std::uint64_t now = card::MonotonicNowNs();
    card::RingAppendShort(shared->ring, 0x7F3C90, now - 200ull * 1'000'000'000ull / 48000);
    std::vector<float> l(512, 0.0f), r(512, 0.0f);
    e->Render(512, l.data(), r.data());
    int first = -1;
    for (int i = 0; i < 512 && first < 0; ++i)
        if (std::fabs(l[i]) > 1e-6f)
            first = i;
    EXPECT_GE(first, 248);
    EXPECT_LT(first, 264);
}

} // namespace
