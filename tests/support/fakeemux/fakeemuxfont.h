#pragma once
// The fake Emux card's SoundFont patch protocol, with the driver's rules:
// - OPEN_PATCH first, by one client at a time (a second opener, even the same: EBUSY); every
//   other record (data, info, close, remove) of a client that holds no open patch: EBUSY;
// - LOAD_INFO takes 1..99 voices, all of them there (else EINVAL), and its write mode: append,
//   exclusive (EINVAL when the open font has the preset) or replace (its old voices go);
// - LOAD_DATA takes a whole sample header (else EINVAL); CLOSE_PATCH ends the font;
// - REMOVE_INFO (optarg bank << 8 | instrument) removes a preset of the open font.
// Stricter than the driver where a test wants to see a fault: an unknown write mode, a short
// record and the types it does not model (MAP_PRESET, PROBE_DATA) are EINVAL.
#include "tests/support/fakeemux/fakeemuxstate.h"

#include <sound/sfnt_info.h>

namespace fakeemux {

// One patch record of client `pid`: 0 or a negative errno. `payload` holds header.len bytes.
int LoadFontPatch(State& s, const soundfont_patch_info& header, const unsigned char* payload,
                  int pid);

// The device released by `pid`: the driver closes the patch it held open.
void ReleaseFontPatch(State& s, int pid);

} // namespace fakeemux
