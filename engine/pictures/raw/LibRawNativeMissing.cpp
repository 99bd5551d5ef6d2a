#include "pictures/raw/LibRawNative.h"

#include "common/ReaderErrors.h"
#include "pictures/raw/LibRawVersion.h"

// Built in place of the LibRaw binding when the program is made without LibRaw: every RAW file is refused.
namespace halvorn {

const std::optional<std::string>& LibRawNative::Unavailable() {
    static const std::optional<std::string> reason = LibRawVersion::NotInstalled();
    return reason;
}

RawFrameInfo LibRawNative::Decode(const std::filesystem::path&, bool, const MosaicStore&) {
    throw NotSupportedException(LibRawVersion::Message(*Unavailable()));
}

} // namespace halvorn
