#include "sysex/sbwinini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Both deliverables take a bank's key from here: QUINTARO gets bank 0 in a message, MERIDOLA
// offers 1 to 127; from 100 on no bank has a key.
TEST(UserBankKey, TwoDigitsForBanks0To99AndNoneOutside) {
    const std::pair<int, std::optional<std::string>> cases[] = {
        {0, "User00"},       {1, "User01"},      {7, "User07"},
        {42, "User42"},      {99, "User99"},     {100, std::nullopt},
        {127, std::nullopt}, {-1, std::nullopt}, {1000, std::nullopt}};
    for (const auto& [bank, key] : cases)
        EXPECT_EQ(sbwin::UserBankKey(bank), key) << bank;
}

} // namespace
