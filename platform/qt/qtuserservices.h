#pragma once
// The user services of a Qt program: real message boxes, the system beep, the override
// cursor and Qt's file dialogs.
#include "platform/windows/userservices.h"

#include <QString>

namespace platform {

class QtUserServices final : public UserServices {
public:
    MsgResult MessageBox(const MessageBoxRequest& request) override;
    void MessageBeep() override;
    Cursor GetCursor() override { return cursor_; }
    void SetCursor(Cursor cursor) override;
    std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;

private:
    Cursor cursor_ = Cursor::Arrow;
    bool overriding_ = false;
};

// "Banks|*.sbk;*.sf2|All files|*.*" becomes "Banks (*.sbk *.sf2);;All files (*)".
QString ToQtFilter(const std::string& filter);

} // namespace platform
