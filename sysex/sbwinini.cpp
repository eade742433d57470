/*
 * Builds a bank's key digit by digit; the range check keeps bank / 10 within 0..9.
 */
#include "sysex/sbwinini.h"

namespace sbwin {

std::optional<std::string> UserBankKey(int bank) {
    if (bank < 0 || bank >= kFirstBankWithoutKey)
        return std::nullopt;
    std::string key = "User";
    key += static_cast<char>('0' + bank / 10);
    key += static_cast<char>('0' + bank % 10);
    return key;
}

} // namespace sbwin
