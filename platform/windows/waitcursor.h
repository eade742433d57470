#pragma once
// The hourglass for a long operation: the cursor that was up before comes back at the end of
// the scope, also when the operation throws.
#include "platform/windows/userservices.h"

namespace platform {

class WaitCursor {
public:
    WaitCursor() : saved_(User().GetCursor()) { User().SetCursor(Cursor::Wait); }
    ~WaitCursor() { User().SetCursor(saved_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    Cursor saved_;
};

} // namespace platform
