/*
 * Asks where a SysEx message should go and writes it there, as two separate calls that share
 * nothing but the path the caller carries between them.
 */
#include "station/sysexfile.h"

#include "platform/windows/userservices.h"
#include "station/context.h"

#include <fstream>

namespace station {

std::optional<std::string> AskSysexFile(AppContext& ctx, const std::string& title,
                                        const std::string& file_name) {
    platform::FileDialogRequest request;
    request.title = title;
    request.filter = kSysexFilter;
    request.default_extension = "SYX";
    request.file_name = file_name;
    CaptureSuspended suspended(ctx);
    return platform::User().SaveFileDialog(request);
}

bool WriteSysexFile(const std::string& path, std::span<const std::uint8_t> message) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(message.data()),
              static_cast<std::streamsize>(message.size()));
    // Closing flushes the buffer, so a full disk shows in the stream state tested next, as does a
    // failed open.
    out.close();
    return static_cast<bool>(out);
}

} // namespace station
