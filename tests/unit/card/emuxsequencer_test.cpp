// Which sequencer port is the real card's synthesizer.
#include "card/emuxsequencer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using card::SequencerClientInfo;
using ::testing::HasSubstr;

// The second number is the client's card, and -1 stands for no known card.
const SequencerClientInfo kSystem{0, -1, "System", {{0, "Timer"}, {1, "Announce"}}};
const SequencerClientInfo kThrough{14, -1, "Midi Through", {{0, "Midi Through Port-0"}}};

// Lists three ports, so a lookup that succeeds has also chosen among the client's own ports.
SequencerClientInfo Emux(int client, int card) {
    return {client,
            card,
            "Emu8000 WaveTable",
            {{0, "Emu8000 Port 0"}, {1, "Emu8000 Port 1"}, {2, "Emu8000 Port 2"}}};
}

// Folds the lookup into one string, "client:port" or "none: " with the reason, so that one
// comparison checks both outcomes. A port that is found must leave the reason empty.
std::string Found(const std::vector<SequencerClientInfo>& clients, int card) {
    std::string reason;
    const auto address = card::FindEmuxSequencerPort(clients, card, reason);
    if (!address)
        return "none: " + reason;
    EXPECT_EQ(reason, "");
    return std::to_string(address->client) + ":" + std::to_string(address->port);
}

TEST(EmuxSequencerPort, TheCardsOwnClientIsTaken) {
    EXPECT_EQ(Found({kSystem, kThrough, Emux(128, 1), Emux(129, 0)}, 0), "129:0");
    EXPECT_EQ(Found({kSystem, Emux(128, 1), Emux(129, 0)}, 1), "128:0");
}

TEST(EmuxSequencerPort, PortZeroIsTakenWhereverItIsListed) {
    SequencerClientInfo emux = Emux(20, 2);
    // Port number 7 bears the name "Emu8000 Port 0" and comes second, so "20:7" shows that the
    // name decides, not the number or the position.
    emux.ports = {{3, "Emu8000 Port 3"}, {7, "Emu8000 Port 0"}};
    EXPECT_EQ(Found({emux}, 2), "20:7");
}

TEST(EmuxSequencerPort, AClientOfNoKnownCardIsTakenWhenItIsTheOnlyOne) {
    EXPECT_EQ(Found({kSystem, Emux(130, -1)}, 0), "130:0");
    EXPECT_EQ(Found({Emux(130, -1), Emux(131, 0)}, 0), "131:0"); // the card's own first
    EXPECT_THAT(Found({Emux(130, -1), Emux(131, -1)}, 0), HasSubstr("none: 2 sequencer clients"));
}

TEST(EmuxSequencerPort, NoneSaysWhy) {
    EXPECT_THAT(Found({kSystem, kThrough}, 0), HasSubstr("none: the sequencer has no port"));
    EXPECT_THAT(Found({Emux(128, 1)}, 0), HasSubstr("is card 1's, not card 0's"));
    SequencerClientInfo portless = Emux(128, 0);
    // The card matches here, but a client that lacks port 0 counts as no synthesizer.
    portless.ports = {{1, "Emu8000 Port 1"}};
    EXPECT_THAT(Found({portless}, 0), HasSubstr("none: the sequencer has no port"));
    SequencerClientInfo renamed = kThrough;
    // The port's name alone is not enough: this client is still called "Midi Through" and is
    // passed over.
    renamed.ports = {{0, "Emu8000 Port 0"}};
    EXPECT_THAT(Found({renamed}, 0), HasSubstr("none: the sequencer has no port"));
}

} // namespace
