/*
 * Routes boxes, beeps, cursor and file dialogs to the installed implementation, or to a fallback
 * that writes to standard error and never waits for an answer. The installed pointer is read
 * afresh on each User() call, so a change takes effect from the next one. One ordered table
 * decides both the default answer and the printed button names, which keeps the two in step.
 */
#include "platform/windows/userservices.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {

struct ButtonName {
    MsgButtons button;
    MsgResult result;
    std::string_view name;
};

// The order in which a box's buttons are named and the first one is chosen.
constexpr ButtonName kButtonOrder[] = {
    {mbOK, MsgResult::OK, "OK"},
    {mbYes, MsgResult::Yes, "Yes"},
    {mbRetry, MsgResult::Retry, "Retry"},
    {mbAbort, MsgResult::Abort, "Abort"},
    {mbIgnore, MsgResult::Ignore, "Ignore"},
    {mbNo, MsgResult::No, "No"},
    {mbCancel, MsgResult::Cancel, "Cancel"},
};

// A write may take only part of the text, so the rest is offered again; an interrupted call is
// retried, and any other failure drops what is left.
void WriteToStandardError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string ApplicationTitle() {
    std::string title = program_invocation_short_name;
    return title.empty() ? std::string("Application") : title;
}

// A command-line program's boxes: one line on standard error each, answered at once.
class TerminalUserServices final : public UserServices {
public:
    MsgResult MessageBox(const MessageBoxRequest& request) override {
        std::string line = request.caption.empty() ? ApplicationTitle() : request.caption;
        line += ": ";
        // One box, one line: line breaks of the text become blanks.
        for (char c : request.text)
            line += (c == '\n' || c == '\r') ? ' ' : c;
        // With caption "Setup", text "Disk full" and mbRetry | mbCancel the line is "Setup: Disk
        // full [Retry/Cancel]", and the answer is Retry.
        line += " [" + ButtonNames(request.buttons) + "]\n";
        WriteToStandardError(line);
        return FirstButton(request.buttons);
    }
    void MessageBeep() override { WriteToStandardError("\a"); }
    Cursor GetCursor() override { return cursor_.load(); }
    void SetCursor(Cursor cursor) override { cursor_.store(cursor); }
    std::optional<std::string> OpenFileDialog(const FileDialogRequest&) override {
        // Reads as a cancelled dialog to the caller.
        return std::nullopt;
    }
    std::optional<std::string> SaveFileDialog(const FileDialogRequest&) override {
        return std::nullopt;
    }

private:
    // Only remembered, never shown, so code that saves and restores the cursor still gets its
    // value back.
    std::atomic<Cursor> cursor_{Cursor::Arrow};
};

TerminalUserServices& Terminal() {
    static TerminalUserServices terminal;
    return terminal;
}

// Not owned: the object must outlive its installation and any call still running through it.
std::atomic<UserServices*> installed{nullptr};

} // namespace

MsgResult FirstButton(unsigned buttons) {
    // Table order decides, not bit order: mbCancel | mbYes | mbNo gives Yes although mbCancel is
    // the lowest bit.
    for (const ButtonName& b : kButtonOrder)
        if (buttons & b.button)
            return b.result;
    return MsgResult::OK;
}

std::string ButtonNames(unsigned buttons) {
    std::string names;
    for (const ButtonName& b : kButtonOrder)
        if (buttons & b.button) {
            if (!names.empty())
                names += '/';
            names += b.name;
        }
    return names.empty() ? std::string("OK") : names;
}

UserServices& User() {
    // Pairs with the release store in SetUserServices, so another thread sees the object as it was
    // when installed.
    UserServices* services = installed.load(std::memory_order_acquire);
    return services != nullptr ? *services : Terminal();
}

void SetUserServices(UserServices* services) {
    installed.store(services, std::memory_order_release);
}

MsgResult ShowMessage(MsgType type, const std::string& text, unsigned buttons) {
    MessageBoxRequest request;
    request.type = type;
    request.text = text;
    request.buttons = buttons;
    return User().MessageBox(request);
}

} // namespace platform
