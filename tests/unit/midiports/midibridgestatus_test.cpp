/*
 * Checks the status record that the MIDI bridge keeps in the Windows directory, together with the
 * questions asked around it: whether a bridge runs, whether a client name belongs to one, and
 * whether one may be started. Tests that need a directory make a temporary one, so they share no
 * record. Most of them write a record, or plain text in its place, and compare what the reader
 * makes of it.
 */
#include "programs/midibridge/bridgestatus.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(MidiBridgeStatus, WhatIsWrittenIsReadBack) {
    testsupport::TempWindowsDirectory windir;
    platform::MidiBridgeStatus status;
    status.pid = 4242;
    status.ports = {{"ALSA", "AWE32 MIDI Synth:AWE32 MIDI Synth"}, {"JACK", "QUINTARO:QUINTARO"}};
    // The record is kept as lines of key=value, so a line break inside a warning would cut it in
    // two; it comes back as a space.
    status.warnings = {"JACK events are handed on\nslowly"};
    // The counts add up: 7 delivered and three drops of 1 each make 10 received.
    status.received = 10;
    status.delivered = 7;
    status.dropped_incomplete = 1;
    status.dropped_flood = 1;
    status.dropped_undelivered = 1;
    ASSERT_TRUE(platform::WriteMidiBridgeStatus(windir.path(), status));
    const auto read = platform::ReadMidiBridgeStatus(windir.path());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->pid, 4242);
    ASSERT_EQ(read->ports.size(), 2u);
    EXPECT_EQ(read->ports[1].system, "JACK");
    EXPECT_EQ(read->ports[1].name, "QUINTARO:QUINTARO");
    EXPECT_EQ(read->warnings, std::vector<std::string>{"JACK events are handed on slowly"});
    EXPECT_EQ(read->received, 10u);
    EXPECT_EQ(read->delivered, 7u);
    EXPECT_EQ(read->dropped_incomplete, 1u);
    EXPECT_EQ(read->dropped_flood, 1u);
    EXPECT_EQ(read->dropped_undelivered, 1u);
}

TEST(MidiBridgeStatus, TheFileIsOthersToReadNotToWriteWhateverTheUmask) {
    testsupport::TempWindowsDirectory windir;
    // With a mask of 0 nothing is taken off the mode the writer asks for, so 0644 must come from
    // the writer itself.
    const mode_t old = umask(0);
    const bool written = platform::WriteMidiBridgeStatus(windir.path(), {});
    // Restored before the assertion, which leaves the test on failure; the mask belongs to the
    // whole process.
    umask(old);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(stat(windir.file(platform::kMidiBridgeStatusFile).c_str(), &st), 0);
    // The mask strips the file type but keeps the set-id and sticky bits, so those must be clear
    // too.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(MidiBridgeStatus, MissingFileIsNothingAndBadLinesAreSkipped) {
    testsupport::TempWindowsDirectory windir;
    EXPECT_FALSE(platform::ReadMidiBridgeStatus(windir.path()).has_value());
    // "12x" is not read as 12, so received keeps its 0, and a port line needs a space between
    // system and name. The good line among them still counts.
    testsupport::WriteFile(windir.file(platform::kMidiBridgeStatusFile),
                           "received=12x\ndelivered=5\ngarbage\nport=nospace\n");
    const auto read = platform::ReadMidiBridgeStatus(windir.path());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->received, 0u);
    EXPECT_EQ(read->delivered, 5u);
    EXPECT_TRUE(read->ports.empty());
}

TEST(MidiBridgeStatus, NoBridgeRunsForAFreshWindowsDirectory) {
    testsupport::TempWindowsDirectory windir;
    EXPECT_FALSE(platform::MidiBridgeRunning(windir.path()));
}

TEST(IsBridgeClientName, KnowsTheBridgesClientsAndJacksRenamingsOnly) {
    EXPECT_TRUE(platform::IsBridgeClientName("AWE32 MIDI Synth"));
    EXPECT_TRUE(platform::IsBridgeClientName("QUINTARO"));
    // The accepted suffix is a hyphen and two digits; "QUINTARO-1" and "QUINTARO2" are other
    // clients.
    EXPECT_TRUE(platform::IsBridgeClientName("QUINTARO-01"));
    EXPECT_FALSE(platform::IsBridgeClientName("QUINTARO2"));
    EXPECT_FALSE(platform::IsBridgeClientName("QUINTARO-1"));
    EXPECT_FALSE(platform::IsBridgeClientName("FLUID Synth (123)"));
    EXPECT_FALSE(platform::IsBridgeClientName(""));
}

} // namespace

#include "platform/windows/profile.h"
#include "programs/midibridge/startbridge.h"

namespace {

TEST(StartMidiBridge, AutoStartZeroInSystemIniStartsNothing) {
    testsupport::TempWindowsDirectory windir;
    platform::WritePrivateProfileString("MIDIBridge", "AutoStart", "0", "SYSTEM.INI");
    // The result tells a start that was switched off apart from other outcomes, and the check
    // after it confirms that no bridge runs.
    EXPECT_EQ(platform::StartMidiBridge(), platform::MidiBridgeStart::Disabled);
    EXPECT_FALSE(platform::MidiBridgeRunning(windir.path()));
}

} // namespace
