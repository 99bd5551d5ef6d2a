#pragma once

#include <sys/types.h>

namespace halvorn::testing {

// The RAW decoder started for a reader: the running halvorn-rawdecode whose last argument (its reader's id) is
// `reader`; 0 when none runs.
pid_t RawDecoderOf(pid_t reader);

// Waits, up to 20 s, until the process has ended: gone, or a zombie no one reaps (its parent was killed). False
// when it still runs then.
bool ProcessEnds(pid_t pid);

} // namespace halvorn::testing
