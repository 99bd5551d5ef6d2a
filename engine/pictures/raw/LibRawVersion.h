#pragma once

#include <optional>
#include <string>

namespace halvorn {

// Which versions of the LibRaw library camera RAW files are read with. A version number is
// major x 65536 + minor x 256 + patch.
class LibRawVersion {
public:
    // Why a LibRaw of version `found` cannot be used by a program built against version `built`, or none when it
    // can: the built version's own release series and 0.21 and 0.22 are accepted.
    static std::optional<std::string> Refusal(int found, int built);

    // The reason given when no LibRaw is part of the program.
    static std::string NotInstalled();

    // The sentence a RAW file is refused with when LibRaw cannot be used for `reason`.
    static std::string Message(const std::string& reason);
};

} // namespace halvorn
