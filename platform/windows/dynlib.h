#pragma once
// Run-time linking. A bare module name is looked for in the program's folder, then the
// Windows directory's SYSTEM/, then the Windows directory; a path is used as it stands.
#include <string>

namespace platform {

using HMODULE = void*;

// nullptr when the module is not found or cannot be loaded; LastLoadError() says why.
HMODULE LoadLibrary(const std::string& name);
// nullptr when the module lacks the export.
void* GetProcAddress(HMODULE module, const char* name);
void FreeLibrary(HMODULE module);
std::string LastLoadError();

} // namespace platform
