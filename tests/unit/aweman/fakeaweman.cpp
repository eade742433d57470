// A manager library that reports what the real one cannot: a card with 2 MB of sound memory,
// 1 MB of it free, and failures or overlong answers on demand. $FAKE_AWEMAN_FAIL lists the
// messages that fail (comma-separated numbers); $FAKE_AWEMAN_OVERLONG makes text answers claim
// more bytes than the buffer holds.
#include "access/awemanager_abi.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Fails(std::uint16_t message) {
    const char* list = std::getenv("FAKE_AWEMAN_FAIL");
    if (list == nullptr)
        return false;
    std::string text = std::string(",") + list + ",";
    return text.find("," + std::to_string(message) + ",") != std::string::npos;
}

std::uint32_t Text(std::uintptr_t block_address, const char* text) {
    auto& block = *reinterpret_cast<awe::AweParameterBlock*>(block_address);
    std::size_t length = std::strlen(text);
    std::memcpy(reinterpret_cast<char*>(block.buffer), text, length + 1);
    block.returned_length = std::getenv("FAKE_AWEMAN_OVERLONG") != nullptr
                                ? 100000
                                : static_cast<std::uint32_t>(length + 1);
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t AWEManager(std::uint32_t handle,
                                                                           std::uint16_t message,
                                                                           std::uintptr_t param1,
                                                                           std::uintptr_t param2) {
    if (message == awe::AWE_GET_DRAM_INFO) {
        // Written before failing too: the binding divides whatever it finds.
        std::uint32_t total = 1048576;
        std::uint32_t free = 524288;
        std::memcpy(reinterpret_cast<void*>(param1), &total, 4);
        std::memcpy(reinterpret_cast<void*>(param2), &free, 4);
    }
    if (Fails(message))
        return 77;
    switch (message) {
    case awe::AWE_OPEN: {
        std::uint32_t fake_handle = 7;
        std::memcpy(reinterpret_cast<void*>(param1), &fake_handle, 4);
        return 0;
    }
    case awe::AWE_GET_EMULATION:
        reinterpret_cast<awe::AweParameterBlock*>(param1)->returned_value = 2;
        return handle == 7 ? 0 : 1;
    case awe::AWE_GET_BANK_INFO:
        return Text(param2, "Fake bank");
    case awe::AWE_GET_INSTRUMENT_NAME:
        return Text(param2, "Fake instrument");
    default:
        return handle == 7 ? 0 : 1;
    }
}
