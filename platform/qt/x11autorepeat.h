#pragma once
// X11 reports a held key's repeats as a release and a press each. XKB lets a client ask for
// the repeats as presses alone ("detectable auto-repeat"), so that every release it is sent is
// the key's real release.

namespace platform {

// Asks the X server for detectable auto-repeat on the application's connection. True when the
// server granted it; false on other platforms or where the server refuses.
bool RequestDetectableAutoRepeat();

} // namespace platform
