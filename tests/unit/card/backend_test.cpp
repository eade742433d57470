/*
 * Runs card::DecideBackend over a table of settings and checks the backend, device, reason and
 * error it returns. No sound hardware is needed, because the probe of a device and the search for
 * a card are lambdas that answer from the case's flag. Unknown values fall back to the virtual
 * backend with a reason, while alsa without a usable card gives an error.
 */
#include <gtest/gtest.h>

#include "card/backend.h"

namespace {

struct Case {
    const char* name;
    card::BackendSetting setting;
    bool card_present; // hw:0 has an Emux wavetable
    // Each case expects either a reason or an error, never both, and a device only with the alsa
    // backend.
    std::string backend, device, reason, error;
};

TEST(BackendChoiceTest, SettingAndCardDecideTheBackendAndSayWhy) {
    // `Auto` and `ALSA` show that case does not matter in the setting, though the reason repeats
    // the value as written.
    const Case cases[] = {
        {"virtual asked",
         {"virtual", ""},
         true,
         "virtual",
         "",
         "Backend=virtual in AWE32HW.INI [Card]",
         ""},
        {"unknown value",
         {"isa", ""},
         true,
         "virtual",
         "",
         "Backend=isa in AWE32HW.INI [Card] is not auto, virtual or alsa",
         ""},
        {"auto finds the card",
         {"auto", ""},
         true,
         "alsa",
         "hw:0",
         "auto: hw:0 has an Emux wavetable",
         ""},
        {"auto, no card",
         {"", ""},
         false,
         "virtual",
         "",
         "auto: no ALSA card has an Emux wavetable (no ALSA card)",
         ""},
        {"auto, named card without one",
         {"Auto", "hw:1"},
         true,
         "virtual",
         "",
         "auto: hw:1 has no Emux wavetable (hw:1,2: missing)",
         ""},
        {"alsa, named card",
         {"ALSA", "hw:0"},
         true,
         "alsa",
         "hw:0",
         "Backend=ALSA in AWE32HW.INI [Card]",
         ""},
        {"alsa, card without one",
         {"alsa", "hw:1"},
         true,
         "virtual",
         "",
         "",
         "Backend=alsa in AWE32HW.INI [Card]: hw:1 has no Emux wavetable (hw:1,2: missing)"},
        {"alsa, no card",
         {"alsa", ""},
         false,
         "virtual",
         "",
         "",
         "Backend=alsa in AWE32HW.INI [Card]: no ALSA card has an Emux wavetable (no ALSA card)"},
        {"alsa, device not a card name",
         {"alsa", "plug:x;y"},
         true,
         "virtual",
         "",
         "",
         "Device=plug:x;y in AWE32HW.INI [Card] is not hw:N"},
    };
    for (const Case& c : cases) {
        const bool present = c.card_present;
        // Only hw:0 can succeed. The detail given for another device, such as `hw:1,2: missing`,
        // must come back in brackets in the expected text.
        const auto probe = [present](const std::string& device) {
            return device == "hw:0" && present ? card::EmuxProbe{true, {}}
                                               : card::EmuxProbe{false, device + ",2: missing"};
        };
        // Stands in for the search made when no device is named; its text must end up in brackets
        // in the reason or error.
        const auto find = [present](std::string& reasons) -> std::optional<std::string> {
            if (present)
                return "hw:0";
            reasons = "no ALSA card";
            return std::nullopt;
        };
        const card::BackendChoice choice = card::DecideBackend(c.setting, probe, find);
        // EXPECT lets the remaining fields and cases run after a mismatch, and the name tells
        // which case failed.
        EXPECT_EQ(choice.backend, c.backend) << c.name;
        EXPECT_EQ(choice.device, c.device) << c.name;
        EXPECT_EQ(choice.reason, c.reason) << c.name;
        EXPECT_EQ(choice.error, c.error) << c.name;
    }
}

} // namespace
