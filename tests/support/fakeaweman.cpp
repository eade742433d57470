// A stand-in AWEMAN.DLL for tests of the manager's callers: it records every call as one line
// of the file named by $FAKE_AWEMAN_LOG ("908 5 /banks/a.sbk"), answers the current emulation
// from $FAKE_AWEMAN_EMULATION and fails the message numbered $FAKE_AWEMAN_FAIL with result 1.
// It keeps no state of its own: callers load and free it for each message.
#include "access/awemanager_abi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long EnvNumber(const char* name, long def) {
    const char* text = std::getenv(name);
    return text != nullptr && text[0] != '\0' ? std::strtol(text, nullptr, 10) : def;
}

void Record(const std::string& line) {
    const char* log = std::getenv("FAKE_AWEMAN_LOG");
    if (log == nullptr || log[0] == '\0')
        return;
    if (std::FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t
AWEManager(std::uint32_t, std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2) {
    std::string line = std::to_string(message);
    switch (message) {
    case awe::AWE_OPEN:
        if (EnvNumber("FAKE_AWEMAN_FAIL", 0) != awe::AWE_OPEN)
            *reinterpret_cast<std::uint32_t*>(param1) = 0x5157;
        break;
    case awe::AWE_GET_EMULATION:
        reinterpret_cast<awe::AweParameterBlock*>(param1)->returned_value =
            static_cast<std::uint16_t>(EnvNumber("FAKE_AWEMAN_EMULATION", 0));
        break;
    case awe::AWE_SET_EMULATION:
    case awe::AWE_CLEAR_USER_BANK:
        line += " " + std::to_string(param1);
        break;
    case awe::AWE_LOAD_BANK: {
        const auto* block = reinterpret_cast<const awe::AweParameterBlock*>(param2);
        const std::string name(reinterpret_cast<const char*>(block->buffer),
                               block->buffer_size > 0 ? block->buffer_size - 1 : 0);
        line += " " + std::to_string(param1) + " " + name;
        break;
    }
    default:
        break;
    }
    Record(line);
    return EnvNumber("FAKE_AWEMAN_FAIL", 0) == message ? 1 : 0;
}
