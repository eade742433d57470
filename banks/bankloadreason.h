#pragma once
// Why the manager may have refused a bank file, as the file itself shows it. The manager only
// answers with a result code; the user needs to know what to do about it.
#include <cstdint>
#include <string>

namespace banks {

// The first of: the file cannot be read (with the system's reason), it is not a SoundFont (a
// RIFF file of form type "sfbk"), it is larger than the free sound memory `free_k` (K of 1,024
// bytes, the gauge's unit). Empty when the file shows none of these.
std::string BankLoadReason(const std::string& path, std::int64_t free_k);

// 145000 as "145,000".
std::string GroupedDigits(std::uint64_t value);

} // namespace banks
