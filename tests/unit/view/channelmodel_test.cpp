// The channels as the card's MIDI tells them: a table of messages and what a strip then shows.
#include "view/channelmodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::uint32_t Msg(int status, int d1, int d2 = 0) {
    return static_cast<std::uint32_t>(status | d1 << 8 | d2 << 16);
}

struct Case {
    const char* what;
    std::vector<std::uint32_t> messages;
    int channel;
    void (*check)(const view::ChannelState&);
};

const Case kCases[] = {
    {"a note-on holds its key",
     {Msg(0x92, 60, 100)},
     2,
     [](const view::ChannelState& c) {
         EXPECT_TRUE(c.held.test(60));
         EXPECT_EQ(c.held.count(), 1u);
     }},
    {"a note-on of velocity 0 ends it",
     {Msg(0x92, 60, 100), Msg(0x92, 60, 0)},
     2,
     [](const view::ChannelState& c) { EXPECT_TRUE(c.held.none()); }},
    {"the pedal keeps a released key sounding until it is lifted",
     {Msg(0xB0, 64, 127), Msg(0x90, 62, 90), Msg(0x80, 62)},
     0,
     [](const view::ChannelState& c) {
         EXPECT_TRUE(c.held.none());
         EXPECT_TRUE(c.sustained.test(62));
         EXPECT_TRUE(c.sustain);
     }},
    {"lifting the pedal ends the sustained keys",
     {Msg(0xB0, 64, 127), Msg(0x90, 62, 90), Msg(0x80, 62), Msg(0xB0, 64, 0)},
     0,
     [](const view::ChannelState& c) { EXPECT_TRUE(c.sustained.none()); }},
    {"bank select takes effect at the program change",
     {Msg(0xB5, 0, 8), Msg(0xC5, 25)},
     5,
     [](const view::ChannelState& c) {
         EXPECT_EQ(c.bank, 8);
         EXPECT_EQ(c.program, 25);
     }},
    {"a bank select alone changes no instrument",
     {Msg(0xB5, 0, 8)},
     5,
     [](const view::ChannelState& c) { EXPECT_EQ(c.bank, 0); }},
    {"controllers and pitch bend",
     {Msg(0xB3, 7, 90), Msg(0xB3, 10, 20), Msg(0xB3, 11, 70), Msg(0xB3, 91, 10), Msg(0xB3, 93, 30),
      Msg(0xE3, 0x00, 0x50)},
     3,
     [](const view::ChannelState& c) {
         EXPECT_EQ(c.volume, 90);
         EXPECT_EQ(c.pan, 20);
         EXPECT_EQ(c.expression, 70);
         EXPECT_EQ(c.reverb, 10);
         EXPECT_EQ(c.chorus, 30);
         EXPECT_EQ(c.bend, 0x50 << 7);
     }},
    {"reset all controllers centres the bend and lifts the pedal",
     {Msg(0xE1, 0, 0), Msg(0xB1, 64, 127), Msg(0xB1, 11, 3), Msg(0xB1, 121, 0)},
     1,
     [](const view::ChannelState& c) {
         EXPECT_EQ(c.bend, 8192);
         EXPECT_FALSE(c.sustain);
         EXPECT_EQ(c.expression, 127);
     }},
    {"all notes off releases every key",
     {Msg(0x94, 60, 1), Msg(0x94, 64, 1), Msg(0xB4, 123, 0)},
     4,
     [](const view::ChannelState& c) { EXPECT_TRUE(c.held.none()); }},
    {"messages of other channels leave it alone",
     {Msg(0x91, 60, 100), Msg(0xC1, 5)},
     0,
     [](const view::ChannelState& c) { EXPECT_EQ(c, view::ChannelState{}); }},
    {"stray data and system messages change nothing",
     {0x3C, Msg(0xF8, 0), Msg(0xF2, 1, 2)},
     0,
     [](const view::ChannelState& c) { EXPECT_EQ(c, view::ChannelState{}); }},
};

TEST(ChannelModel, FollowsWhatEachMessageSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        view::ChannelModel model;
        for (std::uint32_t m : c.messages)
            model.ApplyShort(m, 1000);
        c.check(model.channel(c.channel));
    }
}

TEST(ChannelModel, AResetMessageStartsEveryChannelAfresh) {
    const std::vector<std::vector<std::uint8_t>> resets = {
        {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
        {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
        {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}};
    for (const auto& reset : resets) {
        view::ChannelModel model;
        model.ApplyShort(Msg(0x9A, 40, 100), 5);
        model.ApplyShort(Msg(0xC3, 40), 5);
        model.ApplyLong(reset.data(), reset.size());
        EXPECT_EQ(model.channels(), view::ChannelModel{}.channels());
    }
    // A SysEx that is not a reset, or one cut short, leaves the channels alone.
    view::ChannelModel model;
    model.ApplyShort(Msg(0xC3, 40), 5);
    const std::uint8_t cut[] = {0xF0, 0x7E, 0x7F, 0x09};
    model.ApplyLong(cut, sizeof cut);
    EXPECT_EQ(model.channel(3).program, 40);
}

TEST(ChannelModel, AStripIsLitWhileItsKeysSoundAndShortlyAfterANote) {
    view::ChannelModel model;
    EXPECT_FALSE(model.Lit(0, 0));
    model.ApplyShort(Msg(0x90, 60, 100), 1'000'000'000);
    model.ApplyShort(Msg(0x80, 60), 1'010'000'000);
    EXPECT_TRUE(model.Lit(0, 1'100'000'000));
    EXPECT_FALSE(model.Lit(0, 1'000'000'000 + view::kLitAfterNoteNs));
    model.ApplyShort(Msg(0x90, 61, 100), 2'000'000'000);
    EXPECT_TRUE(model.Lit(0, 9'000'000'000)); // held
}

} // namespace
