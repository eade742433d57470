/*
 * Each file dialog runs in the wrapped services under a local CaptureSuspended, which lives until
 * the inner call has returned or thrown.
 */
#include "app/dialogcapture.h"

#include "station/context.h"

namespace app {

std::optional<std::string>
DialogCapture::OpenFileDialog(const platform::FileDialogRequest& request) {
    station::CaptureSuspended suspended(ctx_);
    return inner_.OpenFileDialog(request);
}

std::optional<std::string>
DialogCapture::SaveFileDialog(const platform::FileDialogRequest& request) {
    station::CaptureSuspended suspended(ctx_);
    return inner_.SaveFileDialog(request);
}

} // namespace app
