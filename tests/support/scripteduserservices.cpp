/*
 * Stands in for the user: each call from the code under test is recorded, and boxes and file
 * dialogs take their answer from the front of a queue. One mutex guards all queues and records,
 * and the getters return copies, so a test can inspect them while another thread is still calling
 * in. Answers must be queued before the call that needs them, because nothing here waits.
 */
#include "tests/support/scripteduserservices.h"

namespace testsupport {

using platform::MsgResult;

ScriptedUserServices::~ScriptedUserServices() {
    // Removes only itself; services installed in its place since then stay installed.
    if (&platform::User() == this)
        platform::SetUserServices(nullptr);
}

void ScriptedUserServices::QueueAnswer(MsgResult result) {
    std::lock_guard lock(mutex_);
    answers_.push_back(result);
}

void ScriptedUserServices::QueueOpenFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    open_paths_.push_back(std::move(path));
}

void ScriptedUserServices::QueueSaveFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    save_paths_.push_back(std::move(path));
}

std::vector<RecordedBox> ScriptedUserServices::Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::string> ScriptedUserServices::BoxTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const RecordedBox& box : boxes_)
        texts.push_back(box.text);
    return texts;
}

int ScriptedUserServices::Beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

std::vector<platform::Cursor> ScriptedUserServices::CursorChanges() const {
    std::lock_guard lock(mutex_);
    return cursor_changes_;
}

std::vector<platform::FileDialogRequest> ScriptedUserServices::OpenRequests() const {
    std::lock_guard lock(mutex_);
    return open_requests_;
}

std::vector<platform::FileDialogRequest> ScriptedUserServices::SaveRequests() const {
    std::lock_guard lock(mutex_);
    return save_requests_;
}

// Drops unused answers as well as the records. The current cursor is kept, so GetCursor still
// returns the last one set.
void ScriptedUserServices::Clear() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    open_paths_.clear();
    save_paths_.clear();
    boxes_.clear();
    beeps_ = 0;
    cursor_changes_.clear();
    open_requests_.clear();
    save_requests_.clear();
}

MsgResult ScriptedUserServices::MessageBox(const platform::MessageBoxRequest& request) {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is chosen, so a box nobody scripted also shows up in Boxes.
    boxes_.push_back({request.type, request.text, request.caption, request.buttons, request.owner});
    if (answers_.empty())
        return platform::FirstButton(request.buttons);
    // The queued answer is returned without a check that the box offers such a button.
    const MsgResult answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedUserServices::MessageBeep() {
    std::lock_guard lock(mutex_);
    ++beeps_;
}

platform::Cursor ScriptedUserServices::GetCursor() {
    std::lock_guard lock(mutex_);
    return cursor_;
}

void ScriptedUserServices::SetCursor(platform::Cursor cursor) {
    std::lock_guard lock(mutex_);
    cursor_ = cursor;
    // Every call is recorded, even one that sets the same cursor again; the initial arrow is not.
    cursor_changes_.push_back(cursor);
}

std::optional<std::string>
ScriptedUserServices::OpenFileDialog(const platform::FileDialogRequest& request) {
    std::lock_guard lock(mutex_);
    open_requests_.push_back(request);
    // An empty queue and a queued nullopt both cancel, but the latter uses up an entry: with
    // nullopt and "a.mid" queued, the first dialog is cancelled, the second returns "a.mid" and
    // the third is cancelled.
    if (open_paths_.empty())
        return std::nullopt;
    std::optional<std::string> path = std::move(open_paths_.front());
    open_paths_.pop_front();
    return path;
}

std::optional<std::string>
ScriptedUserServices::SaveFileDialog(const platform::FileDialogRequest& request) {
    std::lock_guard lock(mutex_);
    save_requests_.push_back(request);
    if (save_paths_.empty())
        return std::nullopt;
    // Save paths have their own queue, so the order of open and save dialogs relative to each
    // other does not matter.
    std::optional<std::string> path = std::move(save_paths_.front());
    save_paths_.pop_front();
    return path;
}

} // namespace testsupport
