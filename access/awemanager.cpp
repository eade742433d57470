#include "access/awemanager.h"

#include <cstring>

namespace awe {

namespace {

// Results of the binding's own, for calls that never reach the library.
constexpr std::uint32_t kNoLibrary = 0xFFFFFFFFu;   // not open, or the module is missing
constexpr std::uint32_t kNoEntry = 0xFFFFFFFEu;     // the module lacks AWEManager
constexpr std::uint32_t kNameTooLong = 0xFFFFFFFDu; // a bank file name above 254 characters

constexpr std::uint32_t kEmulationBufferBytes = 128;
constexpr std::uint32_t kBankInfoBufferBytes = 200;

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

AweManager::~AweManager() {
    Unload();
}

std::uint32_t AweManager::Call(std::uint16_t message, std::uintptr_t param1,
                               std::uintptr_t param2) {
    last_result_ = entry_ != nullptr ? entry_(handle_, message, param1, param2) : kNoLibrary;
    return last_result_;
}

// The failure of an operation, reported after the call. A card out of reach is reported once,
// with the library's reason, and the calls after it not at all.
void AweManager::ReportFailure(const char* text, const std::string& detail) {
    if (last_result_ == 0)
        return;
    if (last_result_ != kAweResultNoCard) {
        reporter_.ShowError(detail.empty() ? std::string(text) : text + ("\n" + detail));
        return;
    }
    if (unreachable_reported_)
        return;
    unreachable_reported_ = true;
    std::string box = text;
    box += "\n\nThe sound card cannot be reached";
    if (const std::string reason = AweUnreachableReason(); !reason.empty())
        box += ": " + reason;
    reporter_.ShowError(box);
}

void AweManager::SetTextBlock(std::uint32_t size) {
    block_.buffer_size = size;
    block_.buffer = Address(text_);
    // A library that answers without a length gives an empty text, not a stale one.
    block_.returned_length = 0;
    std::memset(text_, 0, sizeof text_);
}

// The text the library returned: the buffer's first (returned length - 1) bytes, never more
// than the buffer holds.
std::string AweManager::ReturnedText() const {
    if (last_result_ != 0 || block_.returned_length == 0)
        return {};
    std::uint32_t length = block_.returned_length - 1;
    if (length > block_.buffer_size)
        length = block_.buffer_size;
    return std::string(text_, length);
}

void AweManager::Unload() {
    if (module_ != nullptr)
        platform::FreeLibrary(module_);
    module_ = nullptr;
    entry_ = nullptr;
    error_text_ = nullptr;
    handle_ = 0;
}

std::string AweManager::AweUnreachableReason() const {
    if (last_result_ != kAweResultNoCard || error_text_ == nullptr)
        return {};
    char text[512] = {};
    std::uint32_t length = error_text_(text, sizeof text);
    if (length >= sizeof text)
        length = sizeof text - 1;
    return std::string(text, length);
}

bool AweManager::AweOpen() {
    platform::HMODULE module = platform::LoadLibrary(kAweManagerModule);
    if (module == nullptr) {
        last_result_ = kNoLibrary;
        return false;
    }
    void* entry = platform::GetProcAddress(module, kAweManagerExport);
    if (entry == nullptr) {
        platform::FreeLibrary(module);
        last_result_ = kNoEntry;
        return false;
    }
    // Opened twice: the first module reference is given back, the library stays loaded.
    if (module_ != nullptr)
        platform::FreeLibrary(module_);
    module_ = module;
    entry_ = reinterpret_cast<AweManagerFn>(entry);
    error_text_ =
        reinterpret_cast<AweErrorTextFn>(platform::GetProcAddress(module, kAweErrorTextExport));
    unreachable_reported_ = false;
    handle_ = 0;
    std::uint32_t handle = 0;
    if (Call(AWE_OPEN, Address(&handle), 0) != 0) {
        Unload();
        return false;
    }
    handle_ = handle;
    return true;
}

void AweManager::AweClose() {
    Call(AWE_CLOSE, 0, 0);
    ReportFailure("Cannot Close AWEMAN.DLL!");
    if (entry_ != nullptr)
        Unload();
}

void AweManager::AweLoadBank(std::uint16_t bank, const std::string& file_name,
                             const std::function<std::string()>& explain) {
    // A longer name cannot be passed whole, and a cut one would name another file.
    if (file_name.size() > kMaxFileName) {
        last_result_ = kNameTooLong;
        ReportFailure("Cannot load .SBK file !");
        return;
    }
    std::memcpy(file_name_, file_name.data(), file_name.size());
    file_name_[file_name.size()] = '\0';
    block_.buffer_size = static_cast<std::uint32_t>(file_name.size() + 1);
    block_.buffer = Address(file_name_);
    block_.returned_length = 0;
    block_.returned_value = 0;
    Call(AWE_LOAD_BANK, bank, Address(&block_));
    std::string detail;
    if (last_result_ != 0 && last_result_ != kAweResultNoCard && explain) {
        const std::uint32_t result = last_result_; // the explanation may ask the manager
        detail = explain();
        last_result_ = result;
    }
    ReportFailure("Cannot load .SBK file !", detail);
}

std::uint16_t AweManager::AweGetEmulation() {
    SetTextBlock(kEmulationBufferBytes);
    if (Call(AWE_GET_EMULATION, Address(&block_), 0) != 0) {
        ReportFailure("Cannot get synth emulation info !");
        return 0; // the card's power-on emulation, General MIDI
    }
    return block_.returned_value;
}

void AweManager::AweSetEmulation(std::uint16_t index) {
    Call(AWE_SET_EMULATION, index, 0);
    ReportFailure("Cannot set synth bank !");
}

void AweManager::AweClearUserBank(std::uint16_t bank) {
    Call(AWE_CLEAR_USER_BANK, bank, 0);
    ReportFailure("Cannot clear user bank !");
}

void AweManager::AweGetDramInfo(std::int32_t& total, std::int32_t& free) {
    Call(AWE_GET_DRAM_INFO, Address(&total), Address(&free));
    // Words to kilobytes, whether or not the call succeeded.
    total /= 512;
    free /= 512;
    ReportFailure("Cannot get AWE DRAM info!");
}

std::string AweManager::AweGetBankInfo(std::uint16_t bank) {
    SetTextBlock(kBankInfoBufferBytes);
    Call(AWE_GET_BANK_INFO, bank, Address(&block_));
    ReportFailure("Cannot get SBK info !");
    return ReturnedText();
}

std::string AweManager::AweGetInstrumentName(std::uint16_t bank, std::uint16_t program) {
    request_ = AweInstrumentRequest{0, bank, program};
    SetTextBlock(kInstrumentBufferBytes);
    Call(AWE_GET_INSTRUMENT_NAME, Address(&request_), Address(&block_));
    ReportFailure("Cannot get instrument info !");
    return ReturnedText();
}

void AweManager::AweSendMidi(std::uint32_t message) {
    Call(AWE_SEND_MIDI, message, 0);
    ReportFailure("Cannot send MIDI message !");
}

} // namespace awe
