#pragma once
// User services for tests: every box, beep, cursor change and file dialog is recorded, and
// each is answered from a queue the test fills (a box's first button when the queue is empty,
// a cancelled dialog when no path was queued). Install it with platform::SetUserServices and
// remove it at the end of the test; the destructor removes it if it is still installed.
#include "platform/windows/userservices.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RecordedBox {
    platform::MsgType type = platform::MsgType::Error;
    std::string text;
    std::string caption;
    unsigned buttons = 0;
    std::uint16_t owner = 0;
};

class ScriptedUserServices : public platform::UserServices {
public:
    ~ScriptedUserServices() override;

    // What the next boxes answer, in order.
    void QueueAnswer(platform::MsgResult result);
    // What the next open / save dialogs return; nullopt is a cancelled dialog.
    void QueueOpenFile(std::optional<std::string> path);
    void QueueSaveFile(std::optional<std::string> path);

    std::vector<RecordedBox> Boxes() const;
    std::vector<std::string> BoxTexts() const;
    int Beeps() const;
    std::vector<platform::Cursor> CursorChanges() const;
    std::vector<platform::FileDialogRequest> OpenRequests() const;
    std::vector<platform::FileDialogRequest> SaveRequests() const;
    void Clear();

    platform::MsgResult MessageBox(const platform::MessageBoxRequest& request) override;
    void MessageBeep() override;
    platform::Cursor GetCursor() override;
    void SetCursor(platform::Cursor cursor) override;
    std::optional<std::string> OpenFileDialog(const platform::FileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const platform::FileDialogRequest& request) override;

private:
    mutable std::mutex mutex_;
    std::deque<platform::MsgResult> answers_;
    std::deque<std::optional<std::string>> open_paths_;
    std::deque<std::optional<std::string>> save_paths_;
    std::vector<RecordedBox> boxes_;
    int beeps_ = 0;
    platform::Cursor cursor_ = platform::Cursor::Arrow;
    std::vector<platform::Cursor> cursor_changes_;
    std::vector<platform::FileDialogRequest> open_requests_;
    std::vector<platform::FileDialogRequest> save_requests_;
};

} // namespace testsupport
