#pragma once
// The binding of the card maker's manager library AWEMAN.DLL, loaded at run time. Each failure
// goes to the reporter the deliverable passes: MERIDOLA's shows a message box, QUINTARO's
// nothing. Not re-entrant: one parameter block and one instrument request serve every call.
#include "access/awemanager_abi.h"
#include "access/errorreporter.h"
#include "platform/windows/dynlib.h"

#include <cstdint>
#include <functional>
#include <string>

namespace awe {

class AweManager {
public:
    explicit AweManager(ErrorReporter& reporter) : reporter_(reporter) {}
    ~AweManager(); // gives back a library still loaded, without a close message
    AweManager(const AweManager&) = delete;
    AweManager& operator=(const AweManager&) = delete;

    // The result of the last call, 0 for success.
    std::uint32_t AweLastResult() const { return last_result_; }

    bool AweOpen();
    // After a call that failed because the card cannot be reached (AweLastResult is
    // kAweResultNoCard): the library's reason, naming the file and the system's error; else
    // empty. The reporter gets it once, with the first such failure's text, and nothing for
    // the failures of the same cause after it (until the next AweOpen).
    std::string AweUnreachableReason() const;
    void AweClose();
    // After a refusal (not for a card out of reach, which has its reason) `explain` may give
    // the cause, shown on the box's second line; the last result stays the load's.
    void AweLoadBank(std::uint16_t bank, const std::string& file_name,
                     const std::function<std::string()>& explain = {});
    std::uint16_t AweGetEmulation();
    void AweSetEmulation(std::uint16_t index);
    void AweClearUserBank(std::uint16_t bank);
    void AweGetDramInfo(std::int32_t& total, std::int32_t& free);
    std::string AweGetBankInfo(std::uint16_t bank);
    std::string AweGetInstrumentName(std::uint16_t bank, std::uint16_t program);
    void AweSendMidi(std::uint32_t message);

    static constexpr std::size_t kMaxFileName = 254;
    static constexpr std::uint32_t kInstrumentBufferBytes = 255;

private:
    std::uint32_t Call(std::uint16_t message, std::uintptr_t param1, std::uintptr_t param2);
    void ReportFailure(const char* text, const std::string& detail = {});
    void SetTextBlock(std::uint32_t size);
    std::string ReturnedText() const;
    void Unload();

    ErrorReporter& reporter_;
    std::uint32_t last_result_ = 0;
    platform::HMODULE module_ = nullptr;
    AweManagerFn entry_ = nullptr;
    AweErrorTextFn error_text_ = nullptr;
    // Once the card is out of reach every call fails for the same cause: that is said once.
    bool unreachable_reported_ = false;
    std::uint32_t handle_ = 0;

    AweParameterBlock block_{};
    AweInstrumentRequest request_{};
    char text_[kInstrumentBufferBytes]{}; // the longest text buffer the messages use
    char file_name_[kMaxFileName + 1]{};
};

} // namespace awe
