#include "FrameRecords.h"

#include "common/NumberCulture.h"

#include <utility>

namespace halvorn::hvtool {

std::vector<FrameResult> MeasureFrames(const FrameScan::Options& options) {
    const FrameScan scan({}, NumberCulture::Invariant());
    std::vector<FrameResult> records;
    scan.Run(
        options,
        [&records](FrameScan::Progress done) {
            records.resize(done.Total); // reports come one at a time; the first sizes the list
            records[done.Index] = std::move(done.Record);
        },
        {});
    return records;
}

} // namespace halvorn::hvtool
