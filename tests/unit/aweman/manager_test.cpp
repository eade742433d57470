// AWEMAN.DLL as MERIDOLA reaches it: through the binding, on a fresh card in a fresh Windows
// directory, with every message box recorded.
#include <gtest/gtest.h>

#include "access/awemanager.h"
#include "access/awemanager_abi.h"
#include "card/managerstate.h"
#include "card/synth.h"
#include "platform/windows/dynlib.h"
#include "platform/windows/userservices.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/soundfontwriter.h"
#include "tests/support/testwindir.h"

#include <algorithm>
#include <cstring>

namespace {

namespace fs = std::filesystem;
using testsupport::TestSoundFont;

// In K, the unit AweGetDramInfo answers in: 28 * 1024.
constexpr std::int32_t kTotalK = 28672; // 28 MB

// Runs the binding against the library that the temporary Windows directory provides, so loads,
// names and memory figures come from the card code itself. Some checks read or change the card
// directly through the card functions, past the binding.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetUserServices(&user_);
        // When the open fails, the ASSERT ends SetUp with open_ still false, and TearDown, which
        // runs all the same, does not close.
        ASSERT_TRUE(manager.AweOpen()) << platform::LastLoadError();
        open_ = true;
    }
    void TearDown() override {
        // Closing comes first while the recorder is still installed, since a failed close may show
        // a box.
        if (open_)
            manager.AweClose();
        platform::SetUserServices(nullptr);
    }

    // A SoundFont in the test's folder; `sample_k` kilobytes of samples.
    std::string Bank(const std::string& file, std::vector<testsupport::TestPreset> presets,
                     std::uint64_t sample_k, const std::string& name = "Test Bank") {
        TestSoundFont font;
        font.name = name;
        font.presets = std::move(presets);
        // Samples are sized in whole K so that tests can subtract sample_k from the free memory
        // exactly.
        font.sample_bytes = sample_k * 1024;
        fs::path path = windir_.file(file);
        testsupport::WriteSoundFont(path, font);
        return path.string();
    }

    // This is a manager call of its own and replaces the last result, so a test must check
    // AweLastResult for its operation before asking for the free memory.
    std::int32_t FreeK() {
        std::int32_t total = 0;
        std::int32_t free = 0;
        manager.AweGetDramInfo(total, free);
        return free;
    }

    // Asks for programs 0 to 127 in order, so the index in the list is the program number. A
    // program without a name gives an empty string and keeps its place.
    std::vector<std::string> Names(std::uint16_t bank) {
        std::vector<std::string> names;
        for (std::uint16_t p = 0; p < 128; ++p)
            names.push_back(manager.AweGetInstrumentName(bank, p));
        return names;
    }

    testsupport::TempWindowsDirectory windir_;
    testsupport::ScriptedUserServices user_;
    awe::MessageBoxReporter reporter_;
    awe::AweManager manager{reporter_};
    bool open_ = false;
};

TEST_F(ManagerTest, FreshCardAnswersEveryStartUpQuestionWithoutABox) {
    std::int32_t total = 0;
    std::int32_t free = 0;
    manager.AweGetDramInfo(total, free);
    EXPECT_EQ(total, kTotalK);
    EXPECT_EQ(free, kTotalK);
    EXPECT_EQ(manager.AweGetEmulation(), 0);
    // An empty bank is a successful answer with empty text, not a failure; the result of 0 and the
    // absence of boxes tell the two apart.
    EXPECT_EQ(manager.AweGetBankInfo(1), "");
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_EQ(Names(1), std::vector<std::string>(128, ""));
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_EQ(manager.AweGetInstrumentName(0, 0), "Acoustic Grand Piano");
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(ManagerTest, ACardOutOfReachIsOneBoxWithItsFolderAndReasonNotOneACall) {
    // A folder where the manager's record should be: it cannot be made, even by root.
    const fs::path record = windir_.file("awe32-manager.state");
    // Must happen before the first question to the card, so that no record file has been made
    // under this name yet.
    fs::create_directory(record);
    std::int32_t total = 0;
    std::int32_t free = 0;
    manager.AweGetDramInfo(total, free);
    EXPECT_EQ(manager.AweLastResult(), awe::kAweResultNoCard);
    EXPECT_NE(manager.AweUnreachableReason().find(record.string()), std::string::npos)
        << manager.AweUnreachableReason();
    // The start-up's other 510 questions fail for the same cause and say nothing more.
    for (std::uint16_t bank = 0; bank < 4; ++bank)
        for (std::uint16_t p = 0; p < 128; ++p)
            EXPECT_EQ(manager.AweGetInstrumentName(bank, p), "");
    // The emulation question has a box text of its own, but here it must stay quiet like the name
    // questions, as the count below shows.
    manager.AweGetEmulation();
    const auto boxes = user_.BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 matches only at the start, so the operation's usual text must come
    // first and the reason after it.
    EXPECT_EQ(boxes[0].rfind("Cannot get AWE DRAM info!", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("The sound card cannot be reached: "), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(record.string()), std::string::npos) << boxes[0];
    // Other failures still have their boxes.
    manager.AweLoadBank(1, std::string(300, 'x'));
    // One box is for the card and one for the load, whose 300-character name is refused for a
    // cause of its own.
    EXPECT_EQ(user_.BoxTexts().size(), 2u);
}

TEST_F(ManagerTest, LoadedBankGivesItsDescriptionProgramsAndTakesItsSamples) {
    // Each preset is a name, a program and a bank within the file. Only those in the file's bank 0
    // are installed, whichever user bank is the target: Piano and Strings here.
    auto path = Bank("PIANOS.SF2",
                     {{"Piano", 0, 0}, {"Strings", 5, 0}, {"Elsewhere", 3, 1}, {"Kit", 0, 128}},
                     200, "My Pianos");
    manager.AweLoadBank(1, path);
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_EQ(manager.AweGetBankInfo(1), "My Pianos");
    auto names = Names(1);
    EXPECT_EQ(names[0], "Piano");
    EXPECT_EQ(names[5], "Strings");
    EXPECT_EQ(names[3], ""); // the file's bank 1 is not installed
    // 128 programs less the two installed ones.
    EXPECT_EQ(std::count(names.begin(), names.end(), ""), 126);
    // The whole 200 K of samples are charged, including those of a file whose other presets were
    // left out: 28672 - 200 = 28472.
    EXPECT_EQ(FreeK(), kTotalK - 200);

    // Reads the card's record directly, so what the binding reported is compared with what was
    // stored.
    auto status = card::ReadManagerStatus();
    ASSERT_EQ(status.banks.size(), 1u);
    EXPECT_EQ(status.banks[0].bank, 1);
    EXPECT_EQ(status.banks[0].file, path);
    EXPECT_EQ(status.banks[0].presets, 2u);
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(ManagerTest, ReloadingABankReplacesItsContents) {
    manager.AweLoadBank(2, Bank("A.SBK", {{"Old One", 0, 0}, {"Old Two", 1, 0}}, 300, "Old"));
    manager.AweLoadBank(2, Bank("B.SBK", {{"New", 9, 0}}, 100, "New"));
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_EQ(manager.AweGetBankInfo(2), "New");
    auto names = Names(2);
    // Programs 0 and 1 existed only in the first file; a load that merged the two would still name
    // them.
    EXPECT_EQ(names[0], "");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[9], "New");
    // The first file's 300 K are given back, so 28572 K are free and not 28272.
    EXPECT_EQ(FreeK(), kTotalK - 100);
}

TEST_F(ManagerTest, BankThatDoesNotFitIsRefusedAndChangesNothing) {
    // The total is set in words, 512 to the K, so 1024 * 512 words make 1024 K.
    ASSERT_TRUE(card::SetSoundMemoryTotal(1024 * 512)); // 1 MB
    manager.AweLoadBank(1, Bank("ONE.SBK", {{"One", 0, 0}}, 600, "One"));
    ASSERT_EQ(manager.AweLastResult(), 0u);

    // 424 K are left after the first bank, too little for another 600.
    manager.AweLoadBank(2, Bank("TWO.SBK", {{"Two", 0, 0}}, 600, "Two"));
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot load .SBK file !"});
    // The refused load charged nothing, not even in part: 424 K are still free.
    EXPECT_EQ(FreeK(), 1024 - 600);
    EXPECT_EQ(manager.AweGetBankInfo(2), "");
    EXPECT_EQ(manager.AweGetInstrumentName(2, 0), "");

    // Replacing a bank counts its old samples as free: 900 K fit where 600 K were.
    manager.AweLoadBank(1, Bank("BIG.SBK", {{"Big", 0, 0}}, 900, "Big"));
    EXPECT_EQ(manager.AweLastResult(), 0u);
    // 424 K free and the 600 K of the old contents make room for 900, which leaves 124.
    EXPECT_EQ(FreeK(), 1024 - 900);

    // A replacement that does not fit leaves the old contents loaded.
    manager.AweLoadBank(1, Bank("HUGE.SBK", {{"Huge", 0, 0}}, 1025, "Huge"));
    // 1025 K exceed the whole memory, even with the bank's own 900 K counted as free. The fit must
    // therefore be decided before the old contents are given up.
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_EQ(manager.AweGetBankInfo(1), "Big");
    EXPECT_EQ(manager.AweGetInstrumentName(1, 0), "Big");
    EXPECT_EQ(FreeK(), 1024 - 900);
}

TEST_F(ManagerTest, MissingOrDamagedFileIsRefusedWithoutTakingMemory) {
    auto garbage = windir_.file("GARBAGE.SBK");
    testsupport::WriteFile(garbage, "RIFF\x10\0\0\0sfbkLIST");
    // A path with no file and a file that is no whole SoundFont must end alike: one box, a failing
    // result, no memory taken and no bank recorded.
    for (const std::string& path : {windir_.file("NONE.SBK").string(), garbage.string()}) {
        // Without this the second pass would also find the first one's box.
        user_.Clear();
        manager.AweLoadBank(3, path);
        EXPECT_NE(manager.AweLastResult(), 0u) << path;
        EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot load .SBK file !"});
        EXPECT_EQ(FreeK(), kTotalK);
        EXPECT_EQ(card::ReadManagerStatus().banks.size(), 0u);
    }
}

TEST_F(ManagerTest, ClearingABankFreesItsMemory) {
    manager.AweLoadBank(4, Bank("C.SBK", {{"Cleared", 0, 0}}, 64));
    // The bank's 64 K come back in full, and both its description and its program names go.
    manager.AweClearUserBank(4);
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_EQ(FreeK(), kTotalK);
    EXPECT_EQ(manager.AweGetBankInfo(4), "");
    EXPECT_EQ(manager.AweGetInstrumentName(4, 0), "");
    manager.AweClearUserBank(4); // already empty
    // Clearing an empty bank succeeds, so callers need not check first whether something is
    // loaded.
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(ManagerTest, EmulationChoosesTheRomNames) {
    manager.AweSetEmulation(1);
    EXPECT_EQ(manager.AweGetEmulation(), 1);
    // This emulation has ROM names in bank 8 too, not only in bank 0.
    EXPECT_EQ(manager.AweGetInstrumentName(8, 0), "Piano 1w");
    manager.AweSetEmulation(2);
    EXPECT_EQ(manager.AweGetInstrumentName(0, 0), "AcouPiano1");
    manager.AweSetEmulation(3);
    // Emulation 3 has no ROM name here, which is an empty answer and not a failure, as the lack of
    // boxes shows.
    EXPECT_EQ(manager.AweGetInstrumentName(0, 0), "");
    EXPECT_TRUE(user_.BoxTexts().empty());

    // 3 is the highest index accepted; a refused one leaves the earlier choice in force.
    manager.AweSetEmulation(4);
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot set synth bank !"});
    EXPECT_EQ(manager.AweGetEmulation(), 3);
}

TEST_F(ManagerTest, UserBankProgramsCoverTheRomOnesOfTheirBank) {
    manager.AweLoadBank(0, Bank("MINE.SBK", {{"My Piano", 0, 0}}, 16));
    EXPECT_EQ(manager.AweGetInstrumentName(0, 0), "My Piano");
    // The file has no program 1, so the ROM name shows through: covering goes program by program,
    // not by the whole bank.
    EXPECT_EQ(manager.AweGetInstrumentName(0, 1), "Bright Acoustic Piano");
}

TEST_F(ManagerTest, ShortMessagesReachTheSynthesizer) {
    // Only the difference is checked, so the test does not depend on the counter starting at zero.
    const auto before = card::ReadSynthStatus().received;
    // The status is in the low byte and the data bytes follow upwards: 0x643C90 is sent as 90 3C
    // 64.
    manager.AweSendMidi(0x643C90); // note on, middle C
    manager.AweSendMidi(0x00C1);   // program change on channel 2
    EXPECT_EQ(manager.AweLastResult(), 0u);
    auto status = card::ReadSynthStatus();
    EXPECT_EQ(status.received, before + 2);
    ASSERT_GE(status.last.size(), 2u);
    EXPECT_EQ(status.last[status.last.size() - 2], "90 3C 64");
    // A program change has one data byte, so the log shows two bytes and not a third zero.
    EXPECT_EQ(status.last.back(), "C1 00");

    // The low byte must be a status with its top bit set. 0x3C is not taken as a continuation of
    // the message before it, and it is not counted.
    manager.AweSendMidi(0x3C); // a data byte is no message
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot send MIDI message !"});
    EXPECT_EQ(card::ReadSynthStatus().received, before + 2);
}

TEST_F(ManagerTest, SynthesizerKeepsTheLast32MessagesOldestFirst) {
    // The note goes into the second byte, since the shift binds before the OR. Of notes 0 to 39
    // the last 32 are kept, 8 to 39, which are 08 and 27 in hexadecimal.
    for (std::uint32_t note = 0; note < 40; ++note)
        manager.AweSendMidi(0x400090u | note << 8);
    auto status = card::ReadSynthStatus();
    ASSERT_EQ(status.last.size(), 32u);
    EXPECT_EQ(status.last.front(), "90 08 40");
    EXPECT_EQ(status.last.back(), "90 27 40");
    card::ResetSynth();
    // A reset clears the count as well as the list of messages.
    EXPECT_EQ(card::ReadSynthStatus().received, 0u);
    EXPECT_TRUE(card::ReadSynthStatus().last.empty());
}

// The awemanclient program, run as the second process.
const fs::path kClient = AWEMAN_CLIENT;

TEST_F(ManagerTest, TwoProcessesSeeOneCard) {
    auto path = Bank("SHARED.SBK", {{"Shared Piano", 0, 0}}, 128, "Shared");
    // The client has closed its manager and exited when this returns, so the bank outlives the
    // process that loaded it.
    ASSERT_EQ(testsupport::RunProgram(kClient, {"load", "5", path}), 0);
    EXPECT_EQ(manager.AweGetBankInfo(5), "Shared");
    EXPECT_EQ(manager.AweGetInstrumentName(5, 0), "Shared Piano");
    EXPECT_EQ(FreeK(), kTotalK - 128);

    // Now the other way round: this process changes the card while its manager stays open, and
    // newly started clients must see the bank and the emulation.
    manager.AweLoadBank(6, Bank("MINE.SBK", {{"Mine", 0, 0}}, 16, "Mine"));
    manager.AweSetEmulation(1);
    std::string out;
    ASSERT_EQ(testsupport::RunProgram(kClient, {"info", "6"}, &out), 0);
    // The description and the name of program 0, each on its own line; both are Mine here.
    EXPECT_EQ(out, "Mine\nMine\n");
    ASSERT_EQ(testsupport::RunProgram(kClient, {"emulation"}, &out), 0);
    EXPECT_EQ(out, "1\n");
}

TEST_F(ManagerTest, CardFollowsTheWindowsDirectory) {
    manager.AweLoadBank(1, Bank("HERE.SBK", {{"Here", 0, 0}}, 32, "Here"));
    {
        // The manager is not reopened for this. The card is found through the current Windows
        // directory at each question, so a second directory shows an empty card, and the first
        // bank is back once the inner scope ends.
        testsupport::TempWindowsDirectory other;
        EXPECT_EQ(manager.AweGetBankInfo(1), "");
        EXPECT_EQ(FreeK(), kTotalK);
    }
    EXPECT_EQ(manager.AweGetBankInfo(1), "Here");
}

TEST_F(ManagerTest, OverlongFileNameIsRefusedNotCut) {
    // The slash and 254 letters make 255 characters, or 256 bytes with the terminator.
    manager.AweLoadBank(1, "/" + std::string(254, 'x'));
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot load .SBK file !"});
}

TEST_F(ManagerTest, ResetEmptiesBanksAndKeepsTheInstalledMemory) {
    // Differs from the 28672 K of a fresh card, so a reset that restored the default size would
    // show in the total below.
    ASSERT_TRUE(card::SetSoundMemoryTotal(4096 * 512));
    manager.AweLoadBank(1, Bank("R.SBK", {{"R", 0, 0}}, 64));
    manager.AweSetEmulation(2);
    card::ResetManagerState();
    EXPECT_EQ(manager.AweGetBankInfo(1), "");
    // Emulation goes back to 0, the value of a fresh card, while the installed 4096 K stay and are
    // all free again.
    EXPECT_EQ(manager.AweGetEmulation(), 0);
    std::int32_t total = 0;
    std::int32_t free = 0;
    manager.AweGetDramInfo(total, free);
    EXPECT_EQ(total, 4096);
    EXPECT_EQ(free, 4096);
}

TEST_F(ManagerTest, InstalledMemoryCannotShrinkBelowTheLoadedBanks) {
    manager.AweLoadBank(1, Bank("M.SBK", {{"M", 0, 0}}, 600));
    std::string reason;
    // 512 K would not hold the 600 K already loaded, so the change is refused and a reason is
    // given.
    EXPECT_FALSE(card::SetSoundMemoryTotal(512 * 512, &reason));
    EXPECT_FALSE(reason.empty());
    // One word above the largest size allowed is refused as well.
    EXPECT_FALSE(card::SetSoundMemoryTotal(card::kMaxSoundMemoryWords + 1, &reason));
    // Both refusals left the old total in place: 28672 - 600 = 28072.
    EXPECT_EQ(FreeK(), kTotalK - 600);
}

// The library's entry called directly, as a careless caller might.
class ManagerEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = platform::LoadLibrary((testsupport::BuiltSystemDir() / "AWEMAN.DLL").string());
        ASSERT_NE(module_, nullptr) << platform::LastLoadError();
        entry_ = reinterpret_cast<awe::AweManagerFn>(
            platform::GetProcAddress(module_, awe::kAweManagerExport));
        ASSERT_NE(entry_, nullptr);
        // The handle parameter is 0 because none exists yet; the open writes the new one to the
        // address given, and the tests use it from there.
        ASSERT_EQ(entry_(0, awe::AWE_OPEN, reinterpret_cast<std::uintptr_t>(&handle_), 0), 0u);
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT stopped SetUp, so the module may be null.
        if (module_)
            platform::FreeLibrary(module_);
    }
    // The entry takes its parameters as plain integers, so each address is converted on the way
    // in.
    static std::uintptr_t A(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

    testsupport::TempWindowsDirectory windir_;
    platform::HMODULE module_ = nullptr;
    awe::AweManagerFn entry_ = nullptr;
    std::uint32_t handle_ = 0;
};

TEST_F(ManagerEntryTest, RefusesWrongHandlesMessagesAndAddresses) {
    char text[255] = {};
    // No terminator on purpose: name_block gives its size as 4, and the library must give up there
    // instead of reading on for a zero byte.
    char unterminated[4] = {'A', 'B', 'C', 'D'};
    awe::AweParameterBlock block{sizeof text, A(text), 0, 0};
    awe::AweParameterBlock no_buffer{sizeof text, 0, 0, 0};
    awe::AweParameterBlock name_block{sizeof unterminated, A(unterminated), 0, 0};
    awe::AweInstrumentRequest request{0, 0, 0};
    // Programs run from 0 to 127, so 128 is the first one out of range.
    awe::AweInstrumentRequest bad_program{0, 0, 128};
    std::uint32_t total = 0;
    std::uint32_t other_handle = 0;
    // Some of these sit close to valid calls. The widened emulation has 0 in its low 32 bits, so
    // it would pass if the parameter were narrowed before the check. 0x01643C90 is a proper note
    // on except for its used fourth byte.
    struct Case {
        const char* what;
        std::uint32_t handle;
        std::uint16_t message;
        std::uintptr_t p1, p2;
    } cases[] = {
        {"wrong handle", handle_ + 1, awe::AWE_GET_EMULATION, A(&block), 0},
        {"no handle", 0, awe::AWE_SET_EMULATION, 0, 0},
        {"open with a handle", handle_, awe::AWE_OPEN, A(&other_handle), 0},
        {"open without address", 0, awe::AWE_OPEN, 0, 0},
        {"unknown message", handle_, 999, 0, 0},
        {"DRAM info without free address", handle_, awe::AWE_GET_DRAM_INFO, A(&total), 0},
        {"load without block", handle_, awe::AWE_LOAD_BANK, 1, 0},
        {"load without buffer", handle_, awe::AWE_LOAD_BANK, 1, A(&no_buffer)},
        {"load unterminated name", handle_, awe::AWE_LOAD_BANK, 1, A(&name_block)},
        {"load bank 128", handle_, awe::AWE_LOAD_BANK, 128, A(&block)},
        {"emulation without block", handle_, awe::AWE_GET_EMULATION, 0, 0},
        {"emulation 4", handle_, awe::AWE_SET_EMULATION, 4, 0},
        {"emulation widened", handle_, awe::AWE_SET_EMULATION, 0x100000000ull, 0},
        {"bank info without block", handle_, awe::AWE_GET_BANK_INFO, 1, 0},
        {"bank info bank 200", handle_, awe::AWE_GET_BANK_INFO, 200, A(&block)},
        {"clear bank 128", handle_, awe::AWE_CLEAR_USER_BANK, 128, 0},
        {"name without request", handle_, awe::AWE_GET_INSTRUMENT_NAME, 0, A(&block)},
        {"name without block", handle_, awe::AWE_GET_INSTRUMENT_NAME, A(&request), 0},
        {"name without buffer", handle_, awe::AWE_GET_INSTRUMENT_NAME, A(&request), A(&no_buffer)},
        {"name of program 128", handle_, awe::AWE_GET_INSTRUMENT_NAME, A(&bad_program), A(&block)},
        {"MIDI with byte 3", handle_, awe::AWE_SEND_MIDI, 0x01643C90, 0},
        {"MIDI system exclusive", handle_, awe::AWE_SEND_MIDI, 0xF0, 0},
    };
    // The loop goes on after a mismatch and prints the case's name, so one run shows each call
    // that was wrongly accepted.
    for (const auto& c : cases)
        EXPECT_NE(entry_(c.handle, c.message, c.p1, c.p2), 0u) << c.what;
    // The same calls done right succeed.
    EXPECT_EQ(entry_(handle_, awe::AWE_GET_INSTRUMENT_NAME, A(&request), A(&block)), 0u);
    EXPECT_STREQ(text, "Acoustic Grand Piano");
    // The terminator counts: 20 characters give 21.
    EXPECT_EQ(block.returned_length, std::strlen(text) + 1);
}

TEST_F(ManagerEntryTest, HandleIsGoneOnceClosed) {
    EXPECT_EQ(entry_(handle_, awe::AWE_CLOSE, 0, 0), 0u);
    // The same handle a second time must fail, as must a later operation with it; a close is not
    // repeatable like clearing an empty bank.
    EXPECT_NE(entry_(handle_, awe::AWE_CLOSE, 0, 0), 0u);
    EXPECT_NE(entry_(handle_, awe::AWE_SET_EMULATION, 0, 0), 0u);
}

// Six bytes hold five characters and the terminator. The returned length is what was written, 6,
// and not the 21 that the full name needs.
TEST_F(ManagerEntryTest, TextIsCutToTheBuffer) {
    char small[6] = {};
    awe::AweParameterBlock block{sizeof small, A(small), 0, 0};
    awe::AweInstrumentRequest request{0, 0, 0};
    EXPECT_EQ(entry_(handle_, awe::AWE_GET_INSTRUMENT_NAME, A(&request), A(&block)), 0u);
    EXPECT_STREQ(small, "Acous");
    EXPECT_EQ(block.returned_length, 6u);
}

} // namespace
