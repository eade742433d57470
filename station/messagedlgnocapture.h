#pragma once
// A message box during which the PC keyboard answers the box instead of playing.
#include "platform/windows/userservices.h"

#include <string>

namespace station {

struct AppContext;

// Capture is off while the box is open and follows the check box again afterwards.
platform::MsgResult MessageDlgNoCapture(AppContext& ctx, const std::string& text,
                                        platform::MsgType type, unsigned buttons);

} // namespace station
