#pragma once
// How the manager binding shows a failure: the deliverable decides. MERIDOLA shows an error
// box; QUINTARO, a driver inside someone else's program, shows nothing.
#include <string>

namespace awe {

class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void ShowError(const std::string& text) = 0;
};

// An error message box with an OK button.
class MessageBoxReporter final : public ErrorReporter {
public:
    void ShowError(const std::string& text) override;
};

// Nothing is shown; the failure stays in the binding's last result.
class SilentReporter final : public ErrorReporter {
public:
    void ShowError(const std::string&) override {}
};

} // namespace awe
