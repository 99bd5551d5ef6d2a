#include "ProcessPicture.h"

#include "StopOnSignals.h"

#include "common/InvariantNumber.h"
#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>

#include <optional>

namespace halvorn::hvtool {

ProcessPicture ReadProcessPicture(const std::string& path, std::string_view mosaicMessage) {
    ProcessPicture picture{.Image = FitsReader::Read(path), .Planes = {}};
    const FitsImage& image = picture.Image;
    if (!image.Raw.empty()) {
        throw InvalidOperation(std::string(mosaicMessage));
    }
    // The reader takes the first plane of a cube of 2 or of 4 planes and more for the whole: these are refused.
    const std::optional<int> axes = ParseInvariantInt(image.Get({"NAXIS"}).value_or("2"));
    const std::optional<int> depth = ParseInvariantInt(image.Get({"NAXIS3"}).value_or("1"));
    if (axes.value_or(2) >= 3 && depth && *depth != 1 && *depth != 3) {
        throw InvalidData(fmt::format("The picture has {} planes: it must have one (mono) or three (colour).", *depth));
    }
    if (image.Planes.empty()) {
        picture.Planes.emplace_back(image.Data);
    } else {
        picture.Planes.assign(image.Planes.begin(), image.Planes.end());
    }
    return picture;
}

int RunStoppable(Arguments args, int (*command)(Arguments, std::stop_token)) {
    // Before any worker thread exists, so that every worker inherits the blocked signals.
    const StopOnSignals signals;
    try {
        return command(args, signals.Token());
    } catch (const Cancelled& cancelled) {
        fmt::print(stderr, "{}\n", cancelled.what());
        return CancelledExitCode;
    }
}

} // namespace halvorn::hvtool
