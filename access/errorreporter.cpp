/*
 * Hands the failure text unchanged to the platform's message call as an error.
 */
#include "access/errorreporter.h"

#include "platform/windows/userservices.h"

namespace awe {

void MessageBoxReporter::ShowError(const std::string& text) {
    platform::ShowMessage(platform::MsgType::Error, text);
}

} // namespace awe
