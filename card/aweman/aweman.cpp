// AWEMAN.DLL: the card's manager library. One entry, AWEManager, takes a manager handle, a
// message and two pointer-sized parameters (addresses, or numbers widened with zero high bits).
// The card's state is shared by every process; the handles are this process's own.
#include "access/awemanager_abi.h"
#include "card/managerstate.h"
#include "card/romnames.h"
#include "card/synth.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

namespace {

using awe::AweInstrumentRequest;
using awe::AweParameterBlock;
using card::ManagerResult;

// Guards both the set and the counter below, since threads of the process may open and close
// handles at the same time.
std::mutex handles_mutex;
std::set<std::uint32_t> open_handles;
std::uint32_t next_handle = 0x41570001; // "AW" and a count: never 0

std::uint32_t Result(ManagerResult result) {
    return static_cast<std::uint32_t>(result);
}

// The answer holds just for the moment of the call, as the lock is released on return; Close
// therefore goes by what erase reports.
bool HandleOpen(std::uint32_t handle) {
    std::lock_guard<std::mutex> guard(handles_mutex);
    return open_handles.count(handle) != 0;
}

// Bank numbers arrive widened to pointer size; only 0..127 name a bank.
bool AsBank(std::uintptr_t value, std::uint16_t& bank) {
    // The whole value is compared before it is narrowed: 0x10001 is refused instead of turning
    // into bank 1. On false `bank` is left unset and must not be used.
    if (value >= card::kUserBankCount)
        return false;
    bank = static_cast<std::uint16_t>(value);
    return true;
}

// Copies `text` into the block's buffer with its terminating zero; returned length counts it.
ManagerResult ReturnText(AweParameterBlock& block, const std::string& text) {
    if (block.buffer == 0)
        return ManagerResult::NullAddress;
    // Tested before the subtraction below, where a size of 0 would wrap around to a huge limit.
    if (block.buffer_size == 0)
        return ManagerResult::BufferTooSmall;
    // Text that is too long is cut, and the call still succeeds: with a size of 8, "Grand Piano"
    // becomes "Grand P" and a zero, and returned_length is 8.
    std::size_t length = text.size() < block.buffer_size - 1 ? text.size() : block.buffer_size - 1;
    auto* out = reinterpret_cast<char*>(block.buffer);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    block.returned_length = static_cast<std::uint32_t>(length + 1);
    return ManagerResult::Ok;
}

ManagerResult Open(std::uintptr_t handle_address) {
    // Checked before a handle is issued, so a refused open leaves nothing in the set.
    if (handle_address == 0)
        return ManagerResult::NullAddress;
    std::uint32_t handle;
    {
        std::lock_guard<std::mutex> guard(handles_mutex);
        handle = next_handle++;
        // After 0xFFFFFFFF the counter wraps to 0, the value AWE_OPEN expects from a caller
        // without a handle, so counting goes on at 1.
        if (next_handle == 0)
            next_handle = 1;
        open_handles.insert(handle);
    }
    // memcpy asks no alignment of the caller's address. The lock is already released when the
    // caller's memory is written.
    std::memcpy(reinterpret_cast<void*>(handle_address), &handle, sizeof handle);
    return ManagerResult::Ok;
}

ManagerResult Close(std::uint32_t handle) {
    std::lock_guard<std::mutex> guard(handles_mutex);
    // erase checks and removes in one step under the lock: of two threads closing the same handle,
    // one gets Ok and the other BadHandle.
    return open_handles.erase(handle) != 0 ? ManagerResult::Ok : ManagerResult::BadHandle;
}

// Both sizes come from one reading, so they belong together, and neither is written unless that
// reading succeeds.
ManagerResult DramInfo(std::uintptr_t total_address, std::uintptr_t free_address) {
    if (total_address == 0 || free_address == 0)
        return ManagerResult::NullAddress;
    card::SoundMemoryInfo info;
    ManagerResult result = card::ReadSoundMemory(info);
    if (result != ManagerResult::Ok)
        return result;
    // The 32-bit locals fix the width written to the caller at four bytes, whatever type the
    // fields of SoundMemoryInfo have.
    std::uint32_t total = info.total_words;
    std::uint32_t free = info.free_words;
    std::memcpy(reinterpret_cast<void*>(total_address), &total, sizeof total);
    std::memcpy(reinterpret_cast<void*>(free_address), &free, sizeof free);
    return ManagerResult::Ok;
}

ManagerResult LoadBank(std::uintptr_t bank_value, std::uintptr_t block_address) {
    if (block_address == 0)
        return ManagerResult::NullAddress;
    auto& block = *reinterpret_cast<AweParameterBlock*>(block_address);
    std::uint16_t bank;
    if (!AsBank(bank_value, bank))
        return ManagerResult::BadBank;
    if (block.buffer == 0)
        return ManagerResult::NullAddress;
    // The name ends at its zero byte, which must lie inside the buffer's size.
    const auto* name = reinterpret_cast<const char*>(block.buffer);
    // strnlen stops at the size and returns it when it finds no zero. "a.sbk" with its zero in a
    // size of 6 gives 5 and passes; a size of 5 also gives 5 and is BadName, as is a size of 0.
    std::size_t length = strnlen(name, block.buffer_size);
    if (length == block.buffer_size)
        return ManagerResult::BadName;
    return card::LoadUserBank(bank, std::string(name, length));
}

ManagerResult BankInfo(std::uintptr_t bank_value, std::uintptr_t block_address) {
    if (block_address == 0)
        return ManagerResult::NullAddress;
    auto& block = *reinterpret_cast<AweParameterBlock*>(block_address);
    std::uint16_t bank;
    if (!AsBank(bank_value, bank))
        return ManagerResult::BadBank;
    // The text is fetched into a string first, so an error from the card state is reported ahead
    // of a missing or zero-sized buffer, and the block stays untouched.
    std::string text;
    ManagerResult result = card::UserBankDescription(bank, text);
    return result == ManagerResult::Ok ? ReturnText(block, text) : result;
}

ManagerResult InstrumentName(std::uintptr_t request_address, std::uintptr_t block_address) {
    if (request_address == 0 || block_address == 0)
        return ManagerResult::NullAddress;
    // The request is only read, so a copy will do, from an address of any alignment. The block is
    // used in place because the returned length goes back in it.
    AweInstrumentRequest request;
    std::memcpy(&request, reinterpret_cast<const void*>(request_address), sizeof request);
    auto& block = *reinterpret_cast<AweParameterBlock*>(block_address);
    std::string name;
    ManagerResult result = card::InstrumentName(request.bank, request.program, name);
    return result == ManagerResult::Ok ? ReturnText(block, name) : result;
}

ManagerResult GetEmulation(std::uintptr_t block_address) {
    if (block_address == 0)
        return ManagerResult::NullAddress;
    std::uint16_t index;
    ManagerResult result = card::GetEmulation(index);
    // The index returns in the block's own field, with no buffer involved, and is written only on
    // success.
    if (result == ManagerResult::Ok)
        reinterpret_cast<AweParameterBlock*>(block_address)->returned_value = index;
    return result;
}

ManagerResult SendMidi(std::uintptr_t message) {
    // A short message has a status byte and at most two data bytes; byte 3 is zero.
    if (message > 0xFFFFFFu)
        return ManagerResult::BadMidi;
    // The status is the lowest byte: 0x643C90 is status 0x90, key 0x3C, velocity 0x64. A value
    // below 0x80 is a data byte, so running status is not accepted; 0xF0 and 0xF7 start and end
    // system exclusive data, which does not travel in short messages.
    auto status = static_cast<std::uint8_t>(message);
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return ManagerResult::BadMidi;
    card::SynthShortMessage(static_cast<std::uint32_t>(message));
    return ManagerResult::Ok;
}

ManagerResult Dispatch(std::uint32_t handle, std::uint16_t message, std::uintptr_t param1,
                       std::uintptr_t param2) {
    // Opening comes before the handle check because the caller has no handle yet, and it must pass
    // 0 to say so. Every other message needs an open handle.
    if (message == awe::AWE_OPEN)
        return handle == 0 ? Open(param1) : ManagerResult::BadHandle;
    if (!HandleOpen(handle))
        return ManagerResult::BadHandle;
    switch (message) {
    case awe::AWE_CLOSE:
        return Close(handle);
    case awe::AWE_GET_DRAM_INFO:
        return DramInfo(param1, param2);
    case awe::AWE_LOAD_BANK:
        return LoadBank(param1, param2);
    case awe::AWE_GET_EMULATION:
        return GetEmulation(param1);
    case awe::AWE_SET_EMULATION:
        // Compared at full width before the cast, for the same reason as in AsBank.
        return param1 < card::kEmulationCount
                   ? card::SetEmulation(static_cast<std::uint16_t>(param1))
                   : ManagerResult::BadEmulation;
    case awe::AWE_GET_BANK_INFO:
        return BankInfo(param1, param2);
    case awe::AWE_CLEAR_USER_BANK: {
        std::uint16_t bank;
        return AsBank(param1, bank) ? card::ClearUserBank(bank) : ManagerResult::BadBank;
    }
    case awe::AWE_GET_INSTRUMENT_NAME:
        return InstrumentName(param1, param2);
    case awe::AWE_SEND_MIDI:
        return SendMidi(param1);
    default:
        return ManagerResult::UnknownMessage;
    }
}

} // namespace

// C linkage and default visibility keep the plain name exported, so that it can be looked up at
// run time.
extern "C" __attribute__((visibility("default"))) std::uint32_t AWEManager(std::uint32_t handle,
                                                                           std::uint16_t message,
                                                                           std::uintptr_t param1,
                                                                           std::uintptr_t param2) {
    // Nothing may leave a library entry as an exception.
    try {
        return Result(Dispatch(handle, message, param1, param2));
    } catch (...) {
        // Any exception ends up here, running out of memory included, so this code can mean more
        // than an absent card.
        return Result(ManagerResult::NoCard);
    }
}

// A function looked up by name is called through a converted pointer, where the compiler cannot
// notice a differing signature; this check does so at build time.
static_assert(std::is_same_v<decltype(&AWEManager), awe::AweManagerFn>);

static_assert(awe::kAweResultNoCard == static_cast<std::uint32_t>(ManagerResult::NoCard));

// Takes no handle, so it can be asked after a failed open. The returned length leaves out the
// terminating zero, unlike ReturnText's: a size of 4 allows three characters and returns 3. Empty
// text also gives 0.
extern "C" __attribute__((visibility("default"))) std::uint32_t
AWEManagerErrorText(char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0)
        return 0;
    try {
        const std::string text = card::ManagerStateError();
        const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return static_cast<std::uint32_t>(length);
    } catch (...) {
        // The size was found to be at least 1 above, so there is room for the zero, and the caller
        // gets an empty string even after a failure.
        buffer[0] = '\0';
        return 0;
    }
}

static_assert(std::is_same_v<decltype(&AWEManagerErrorText), awe::AweErrorTextFn>);
