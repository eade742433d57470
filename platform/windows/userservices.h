#pragma once
// The seam to the Windows user services: message boxes, the beep, cursors and file dialogs.
// MERIDOLA installs the Qt implementation; tools and drivers in a command-line program get the
// terminal one; tests install a scripted one that records every box and answers it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class MsgType { Error, Warning, Information, Confirmation, Plain };

// Buttons of a box, combinable.
enum MsgButtons : unsigned {
    mbOK = 1u << 0,
    mbCancel = 1u << 1,
    mbYes = 1u << 2,
    mbNo = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};

// The button that closed a box.
enum class MsgResult { None, OK, Cancel, Yes, No, Abort, Retry, Ignore };

enum class Cursor : std::uint16_t { Arrow = 0, Wait = 1 };

struct MessageBoxRequest {
    MsgType type = MsgType::Error;
    std::string text;
    std::string caption; // empty: the application title
    unsigned buttons = mbOK;
    std::uint16_t owner = 0; // window handle, 0 for none
};

struct FileDialogRequest {
    std::string title;
    std::string filter;            // "Description|*.ext|..."
    std::string default_extension; // without the dot
    std::string initial_dir;
    std::string file_name;
};

class UserServices {
public:
    virtual ~UserServices() = default;
    virtual MsgResult MessageBox(const MessageBoxRequest& request) = 0;
    virtual void MessageBeep() = 0;
    virtual Cursor GetCursor() = 0;
    virtual void SetCursor(Cursor cursor) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) = 0;
};

// The services in use; the terminal implementation until one is installed.
UserServices& User();
// Installs `services` for this process; nullptr gives the terminal implementation back.
void SetUserServices(UserServices* services);

// The answer of a box nobody answers: its first button in the order OK, Yes, Retry, Abort,
// Ignore, No, Cancel (no button at all counts as OK).
MsgResult FirstButton(unsigned buttons);
// The buttons' names in that order, separated by '/': "Yes/No".
std::string ButtonNames(unsigned buttons);

// Shorthands for the common calls.
MsgResult ShowMessage(MsgType type, const std::string& text, unsigned buttons = mbOK);
inline void MessageBeep() {
    User().MessageBeep();
}

} // namespace platform
