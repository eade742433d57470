#include "keyboard/instruments.h"

#include <gtest/gtest.h>

namespace {

// The manager's names are bytes of the Windows character set, shown as such.
TEST(InstrumentEntry, ThreeDigitsAColonAndTheNameInTheWindowsCharacterSet) {
    EXPECT_EQ(keyboard::InstrumentEntry(7, "Caf\x80 \xAE"),
              QString::fromUtf8("007:Caf\u20AC \u00AE"));
    EXPECT_EQ(keyboard::InstrumentEntry(127, ""), QStringLiteral("127:"));
}

} // namespace
