/*
 * Splits the port names that the MIDI systems report into client, port and address, and builds
 * from them a device name of at most 31 characters.
 */
#include "platform/midiports/portsystems.h"

#include <gtest/gtest.h>

namespace {

using midiports::PortName;

TEST(SplitPortName, AlsaNamesLoseTheirAddressJackNamesHaveNone) {
    // The client ends at the first colon and the ALSA address starts after the last space, so the
    // colon inside "(123:0)" stays in the port.
    const PortName alsa = midiports::SplitPortName(
        RtMidi::LINUX_ALSA, "FLUID Synth (123):Synth input port (123:0) 128:0");
    EXPECT_EQ(alsa.client, "FLUID Synth (123)");
    EXPECT_EQ(alsa.port, "Synth input port (123:0)");
    EXPECT_EQ(alsa.address, "128:0");
    const PortName jack = midiports::SplitPortName(RtMidi::UNIX_JACK, "qsynth:midi_in 1:2");
    EXPECT_EQ(jack.client, "qsynth");
    EXPECT_EQ(jack.port, "midi_in 1:2"); // JACK has no address to take off
    EXPECT_EQ(jack.address, "");
    const PortName bare = midiports::SplitPortName(RtMidi::LINUX_ALSA, "lonely");
    EXPECT_EQ(bare.client, "");
    EXPECT_EQ(bare.port, "lonely");
}

TEST(DeviceName, ClientAndPortWhenTheyFitElseThePortIn31Characters) {
    EXPECT_EQ(midiports::DeviceName({"Test Synth", "in", ""}), "Test Synth:in");
    // Client, colon and port would take 17 + 1 + 24 = 42 characters, so the port stands alone.
    EXPECT_EQ(midiports::DeviceName({"FLUID Synth (123)", "Synth input port (123:0)", ""}),
              "Synth input port (123:0)");
    const std::string name = midiports::DeviceName({"c", std::string(40, 'p'), ""});
    EXPECT_EQ(name, std::string(31, 'p'));
}

} // namespace
