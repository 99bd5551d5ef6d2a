/*
 * Renders a queued write as one line of text, with byte counts in place of the stored texts and
 * blobs.
 */
#include "stores/PendingWrite.h"

#include <fmt/format.h>

namespace halvorn::app {

// Doubled braces print as single ones; an empty but present blob gives "0 bytes", not "none".
std::string PendingWrite::ToString() const {
    return fmt::format("PendingWrite {{ Path = {}, Complete = {}, Cnn = {}, Result = {} bytes, Header = {} bytes, "
                       "Stars = {}, BackgroundMap = {}, Identity = {} }}",
                       Path, Complete, Cnn, Result.size(), Header.size(),
                       Stars ? fmt::format("{} bytes", Stars->size()) : "none",
                       BackgroundMap ? fmt::format("{} bytes", BackgroundMap->size()) : "none", Identity.ToString());
}

} // namespace halvorn::app
