#pragma once
// The user services as the main window installs them: every file dialog, where the user
// types a name, runs with the keyboard capture off, and capture follows the check box again
// afterwards. Message boxes pass unchanged (MessageDlgNoCapture suspends capture for those
// that must answer the keyboard).
#include "platform/windows/userservices.h"

namespace station {
struct AppContext;
}

namespace app {

class DialogCapture final : public platform::UserServices {
public:
    DialogCapture(station::AppContext& ctx, platform::UserServices& inner)
        : ctx_(ctx), inner_(inner) {}

    platform::UserServices& Inner() const { return inner_; }

    platform::MsgResult MessageBox(const platform::MessageBoxRequest& request) override {
        return inner_.MessageBox(request);
    }
    void MessageBeep() override { inner_.MessageBeep(); }
    platform::Cursor GetCursor() override { return inner_.GetCursor(); }
    void SetCursor(platform::Cursor cursor) override { inner_.SetCursor(cursor); }
    std::optional<std::string> OpenFileDialog(const platform::FileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const platform::FileDialogRequest& request) override;

private:
    station::AppContext& ctx_;
    platform::UserServices& inner_;
};

} // namespace app
