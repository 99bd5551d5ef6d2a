#pragma once

#include "pictures/Debayer.h"
#include "stacking/processor/SearchFeed.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace halvorn {

struct CalibrationMasters;

// One band of rows of a colour mosaic calibrated, cleaned of the lone defects its search finds and split into
// super-pixels, row by row as the search goes (the band is the search's feed): a row is calibrated just before the
// search reads it, while the row before is searched the processor fetches the next row's samples, and a row's finds
// go in and its cells are split as soon as no later row's search reads it. Each sample so passes through memory once,
// and memory is read while the search computes. The rows are calibrated into scratch with a margin of rows around
// the band, so the search reads only samples from before any replacement, and the band changes and splits only
// its own rows: bands may be made on any threads, in any order.
class MosaicBand final : public SearchFeed {
public:
    using Replacement = std::pair<std::size_t, float>;

    // Same-colour neighbours of a Bayer mosaic lie two pixels apart: the search's step.
    static constexpr int Step = 2;

    // What the bands of a frame share.
    struct Frame {
        std::span<const float> Raw{};
        int Width = 0;
        int Height = 0;
        const CalibrationMasters* Masters = nullptr; // or null: the raw samples as they are
        int Margin = 0;                              // rows made beyond the band on each side, for the search
        const BayerLayout* Split = nullptr;          // the cells' layout, or null for no split
        Debayer::RowsOut Planes{};                   // the planes' first rows, for a split
    };

    // The band of the frame's rows first ... end - 1, made in `scratch` (resized to the band and its margin), its
    // finds (indices into scratch) to be gathered in `found` (cleared).
    MosaicBand(const Frame& frame, int first, int end, std::vector<float>& scratch, std::vector<Replacement>& found);

    // The row of scratch that holds the frame's row y.
    int ScratchRow(int y) const;

    void Ready(int lastRow) override;
    void Searched(int row) override;

    // The rest of the band made (every row calibrated, every find put in, every cell split): the band's own rows.
    std::span<const float> Finish();

private:
    void CalibrateThrough(int row);
    void UseThrough(int row);

    const Frame& m_frame;
    int m_first;
    int m_end;
    int m_top;
    int m_bottom;
    std::vector<float>& m_scratch;
    std::vector<Replacement>& m_found;
    int m_calibratedEnd;   // frame rows before it are calibrated
    std::size_t m_put = 0; // finds before it are in
    int m_splitCellEnd;    // cells (rows of cells of the frame) before it are split
};

} // namespace halvorn
