#pragma once

#include "stacking/buildup/BuildUpRejection.h"
#include "stackrecords/StackResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

// Collects the pixels of one frame that the rejection pass throws out, for that frame's BuildUpRejection: counts per
// bin x bin cell of the whole stack and flags over the detail window, both in display rows from the top. Mark may
// be called from many threads at once; Report reads the marks once they are all made.
class RejectionMarks {
public:
    // A stack of width x height pixels, cells of bin x bin pixels (bin >= 1) and the detail window in display
    // coordinates. A bin below 1 or a negative size is a caller error (std::invalid_argument).
    RejectionMarks(int width, int height, int bin, const StackResult::Region& window);

    // Marks a pixel of the stored (bottom row first) plane by its index. Pixels outside the stack, outside the whole
    // cells or outside the window leave those maps alone.
    void Mark(std::int64_t pixelIndex);

    // The frame's record, holding copies of the maps.
    BuildUpRejection Report(int done, int total, std::string framePath, std::int64_t rejected) const;

private:
    int m_width;
    int m_height;
    int m_bin;
    StackResult::Region m_window;
    int m_binnedWidth;
    int m_binnedHeight;
    std::vector<int> m_counts;
    std::vector<std::uint8_t> m_flags;
};

} // namespace halvorn
