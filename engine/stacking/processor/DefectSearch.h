#pragma once

#include "stacking/FrameStacker.h"

namespace halvorn::processor {

// The defect search: lone hot and cold pixels found and replaced by their neighbours' median.

// Replaces isolated hot and cold pixels by the median of their eight neighbours `step` pixels away (1, or 2 on a
// colour mosaic), and gives how many it replaced. A defect stands more than `threshold` (0 or more) times the
// neighbours' spread from their median. `dataUnit` is one count of the data (1 for ADU, 1/65535 for 0 ... 1
// frames): the absolute floors of the search are in counts, so a 0 ... 1 frame is searched as its counts would be.
std::int64_t CleanIsolatedDefectsCpu(std::span<float> data, int width, int height, int step, float threshold,
                                     float dataUnit = 1);

// The plane a defect search reads and its rule: rows of Width samples, neighbours Step pixels away, a defect standing
// more than Threshold (0 or more) times the neighbours' spread off, and DataUnit one count of the data.
struct DefectPlane {
    std::span<const float> Data{};
    int Width = 0;
    int Step = 1;
    float Threshold = 0;
    float DataUnit = 1;
};

// The search of CleanIsolatedDefectsCpu over rows firstRow ... endRow - 1 of the plane (with at least Step rows and
// columns around the rows searched), its finds (index into the data, replacement) added to `found` in the order of
// their indices; the search changes nothing. With a feed, the rows are made as the search reaches them and may be
// changed behind it (SearchFeed).
void FindIsolatedDefects(const DefectPlane& plane, int firstRow, int endRow,
                         std::vector<std::pair<std::size_t, float>>& found, SearchFeed* feed = nullptr);

} // namespace halvorn::processor
