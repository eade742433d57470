/*
 * Shows a message box under a CaptureSuspended guard, whose destructor lets capture follow the
 * check box again only after the box has returned its answer.
 */
#include "station/messagedlgnocapture.h"

#include "station/context.h"

namespace station {

platform::MsgResult MessageDlgNoCapture(AppContext& ctx, const std::string& text,
                                        platform::MsgType type, unsigned buttons) {
    CaptureSuspended suspended(ctx);
    platform::MessageBoxRequest request;
    request.type = type;
    request.text = text;
    request.buttons = buttons;
    return platform::User().MessageBox(request);
}

} // namespace station
