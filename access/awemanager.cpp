#include "access/awemanager.h"

#include "access/awemanager_abi.h"
#include "platform/windows/dynlib.h"
#include "platform/windows/userservices.h"

#include <cstring>

namespace awe {

std::uint32_t AweLastResult = 0;

namespace {

// Results of the binding's own, for calls that never reach the library.
constexpr std::uint32_t kNoLibrary = 0xFFFFFFFFu;   // not open, or the module is missing
constexpr std::uint32_t kNoEntry = 0xFFFFFFFEu;     // the module lacks AWEManager
constexpr std::uint32_t kNameTooLong = 0xFFFFFFFDu; // a bank file name above 254 characters

constexpr std::size_t kMaxFileName = 254;
constexpr std::uint32_t kEmulationBufferBytes = 128;
constexpr std::uint32_t kBankInfoBufferBytes = 200;
constexpr std::uint32_t kInstrumentBufferBytes = 255;

platform::HMODULE g_module = nullptr;
AweManagerFn g_entry = nullptr;
AweErrorTextFn g_error_text = nullptr;
// Once the card is out of reach every call fails for the same cause: that is said once.
bool g_unreachable_reported = false;
std::uint32_t g_handle = 0;

// One block and one request serve every call: the binding is not re-entrant.
AweParameterBlock g_block{};
#ifndef AWE_SILENT
AweInstrumentRequest g_request{};
#endif
char g_text[kInstrumentBufferBytes]; // the longest text buffer the messages use
char g_file_name[kMaxFileName + 1];

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

std::uint32_t Call(std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2) {
    AweLastResult = g_entry != nullptr ? g_entry(g_handle, message, param1, param2) : kNoLibrary;
    return AweLastResult;
}

// The box of a failed operation, shown after the call; QUINTARO's build shows none. A card
// out of reach gets one box with the library's reason, and the calls after it none.
void ReportFailure([[maybe_unused]] const char* text,
                   [[maybe_unused]] const std::string& detail = {}) {
#ifndef AWE_SILENT
    if (AweLastResult == 0)
        return;
    if (AweLastResult != kAweResultNoCard) {
        platform::ShowMessage(platform::MsgType::Error,
                              detail.empty() ? std::string(text) : text + ("\n" + detail));
        return;
    }
    if (g_unreachable_reported)
        return;
    g_unreachable_reported = true;
    std::string box = text;
    box += "\n\nThe sound card cannot be reached";
    if (const std::string reason = AweUnreachableReason(); !reason.empty())
        box += ": " + reason;
    platform::ShowMessage(platform::MsgType::Error, box);
#endif
}

void SetTextBlock(std::uint32_t size) {
    g_block.buffer_size = size;
    g_block.buffer = Address(g_text);
    // A library that answers without a length gives an empty text, not a stale one.
    g_block.returned_length = 0;
    std::memset(g_text, 0, sizeof g_text);
}

#ifndef AWE_SILENT
// The text the library returned: the buffer's first (returned length - 1) bytes, never more
// than the buffer holds.
std::string ReturnedText() {
    if (AweLastResult != 0 || g_block.returned_length == 0)
        return {};
    std::uint32_t length = g_block.returned_length - 1;
    if (length > g_block.buffer_size)
        length = g_block.buffer_size;
    return std::string(g_text, length);
}
#endif

void Unload() {
    if (g_module != nullptr)
        platform::FreeLibrary(g_module);
    g_module = nullptr;
    g_entry = nullptr;
    g_error_text = nullptr;
    g_handle = 0;
}

} // namespace

std::string AweUnreachableReason() {
    if (AweLastResult != kAweResultNoCard || g_error_text == nullptr)
        return {};
    char text[512] = {};
    std::uint32_t length = g_error_text(text, sizeof text);
    if (length >= sizeof text)
        length = sizeof text - 1;
    return std::string(text, length);
}

bool AweOpen() {
    platform::HMODULE module = platform::LoadLibrary(kAweManagerModule);
    if (module == nullptr) {
        AweLastResult = kNoLibrary;
        return false;
    }
    void* entry = platform::GetProcAddress(module, kAweManagerExport);
    if (entry == nullptr) {
        platform::FreeLibrary(module);
        AweLastResult = kNoEntry;
        return false;
    }
    // Opened twice: the first module reference is given back, the library stays loaded.
    if (g_module != nullptr)
        platform::FreeLibrary(g_module);
    g_module = module;
    g_entry = reinterpret_cast<AweManagerFn>(entry);
    g_error_text =
        reinterpret_cast<AweErrorTextFn>(platform::GetProcAddress(module, kAweErrorTextExport));
    g_unreachable_reported = false;
    g_handle = 0;
    std::uint32_t handle = 0;
    if (Call(AWE_OPEN, Address(&handle), 0) != 0) {
        Unload();
        return false;
    }
    g_handle = handle;
    return true;
}

void AweClose() {
    Call(AWE_CLOSE, 0, 0);
    ReportFailure("Cannot Close AWEMAN.DLL!");
    if (g_entry != nullptr)
        Unload();
}

void AweLoadBank(std::uint16_t bank, const std::string& file_name,
                 [[maybe_unused]] const std::function<std::string()>& explain) {
    // A longer name cannot be passed whole, and a cut one would name another file.
    if (file_name.size() > kMaxFileName) {
        AweLastResult = kNameTooLong;
        ReportFailure("Cannot load .SBK file !");
        return;
    }
    std::memcpy(g_file_name, file_name.data(), file_name.size());
    g_file_name[file_name.size()] = '\0';
    g_block.buffer_size = static_cast<std::uint32_t>(file_name.size() + 1);
    g_block.buffer = Address(g_file_name);
    g_block.returned_length = 0;
    g_block.returned_value = 0;
    Call(AWE_LOAD_BANK, bank, Address(&g_block));
    std::string detail;
#ifndef AWE_SILENT
    if (AweLastResult != 0 && AweLastResult != kAweResultNoCard && explain) {
        const std::uint32_t result = AweLastResult; // the explanation may ask the manager
        detail = explain();
        AweLastResult = result;
    }
#endif
    ReportFailure("Cannot load .SBK file !", detail);
}

std::uint16_t AweGetEmulation() {
    SetTextBlock(kEmulationBufferBytes);
    if (Call(AWE_GET_EMULATION, Address(&g_block), 0) != 0) {
        ReportFailure("Cannot get synth emulation info !");
        return 0; // the card's power-on emulation, General MIDI
    }
    return g_block.returned_value;
}

void AweSetEmulation(std::uint16_t index) {
    Call(AWE_SET_EMULATION, index, 0);
    ReportFailure("Cannot set synth bank !");
}

void AweClearUserBank(std::uint16_t bank) {
    Call(AWE_CLEAR_USER_BANK, bank, 0);
    ReportFailure("Cannot clear user bank !");
}

#ifndef AWE_SILENT

void AweGetDramInfo(std::int32_t& total, std::int32_t& free) {
    Call(AWE_GET_DRAM_INFO, Address(&total), Address(&free));
    // Words to kilobytes, whether or not the call succeeded.
    total /= 512;
    free /= 512;
    ReportFailure("Cannot get AWE DRAM info!");
}

std::string AweGetBankInfo(std::uint16_t bank) {
    SetTextBlock(kBankInfoBufferBytes);
    Call(AWE_GET_BANK_INFO, bank, Address(&g_block));
    ReportFailure("Cannot get SBK info !");
    return ReturnedText();
}

std::string AweGetInstrumentName(std::uint16_t bank, std::uint16_t program) {
    g_request = AweInstrumentRequest{0, bank, program};
    SetTextBlock(kInstrumentBufferBytes);
    Call(AWE_GET_INSTRUMENT_NAME, Address(&g_request), Address(&g_block));
    ReportFailure("Cannot get instrument info !");
    return ReturnedText();
}

void AweSendMidi(std::uint32_t message) {
    Call(AWE_SEND_MIDI, message, 0);
    ReportFailure("Cannot send MIDI message !");
}

#endif

} // namespace awe
