/*
 * Takes a band's rows through calibration, replacement and splitting with three cursors that only
 * move forward. Ready pushes calibration ahead of the search, Searched lets replacement and
 * splitting follow behind it, and Finish drives both to the bottom of the margin. Ready and
 * Searched take rows of scratch, while the private steps count in rows of the frame.
 */
#include "stacking/processor/MosaicBand.h"

#include "stacking/CalibrationMasters.h"

#include <algorithm>
#include <cassert>

namespace halvorn {

// With first 64, end 128, a margin of 4 and a height of 130, scratch holds frame rows 60 to 129
// and splitting starts at cell row 32.
MosaicBand::MosaicBand(const Frame& frame, int first, int end, std::vector<float>& scratch,
                       std::vector<Replacement>& found)
    : m_frame(frame), m_first(first), m_end(end), m_top(std::max(0, first - frame.Margin)),
      m_bottom(std::min(frame.Height, end + frame.Margin)), m_scratch(scratch), m_found(found), m_calibratedEnd(m_top),
      m_splitCellEnd(first / 2) {
    // A band starts on a row of cells, so that it splits whole cells.
    assert(first % 2 == 0 && first <= end);
    scratch.resize(static_cast<std::size_t>(m_bottom - m_top) * static_cast<std::size_t>(frame.Width));
    found.clear();
}

int MosaicBand::ScratchRow(int y) const {
    return y - m_top;
}

void MosaicBand::Ready(int lastRow) {
    // A row's hot pixels are filled from the rows this far around it, which must be calibrated before it is ready.
    const int fillReach = m_frame.Masters != nullptr ? m_frame.Masters->UnfilledRows() : 0;
    CalibrateThrough(lastRow + m_top + fillReach);
}

// The search reaches Step rows up: once frame row 65 is searched, row 66 still reads row 64, so
// only the rows through 63 are released.
void MosaicBand::Searched(int row) {
    UseThrough(row + m_top - Step);
}

std::span<const float> MosaicBand::Finish() {
    // Calibration must be completed first, since replacement and splitting work on the calibrated
    // samples in scratch.
    CalibrateThrough(m_bottom - 1);
    UseThrough(m_bottom - 1);
    const auto rowLength = static_cast<std::size_t>(m_frame.Width);
    // The view skips the margin and points into scratch, so it holds only until scratch is resized
    // or refilled.
    return std::span<const float>(m_scratch).subspan(static_cast<std::size_t>(m_first - m_top) * rowLength,
                                                     static_cast<std::size_t>(m_end - m_first) * rowLength);
}

void MosaicBand::CalibrateThrough(int row) {
    const int end = std::min(m_bottom, row + 1);
    if (end <= m_calibratedEnd) {
        return;
    }
    const auto rowLength = static_cast<std::size_t>(m_frame.Width);
    const CalibrationMasters* masters = m_frame.Masters;
    if (masters != nullptr) {
        masters->CalibrateRows(m_frame.Raw, m_frame.Width, m_frame.Height, m_top, m_calibratedEnd, end, m_scratch);
    } else {
        std::copy_n(m_frame.Raw.begin() +
                        static_cast<std::ptrdiff_t>(static_cast<std::size_t>(m_calibratedEnd) * rowLength),
                    static_cast<std::size_t>(end - m_calibratedEnd) * rowLength,
                    m_scratch.begin() +
                        static_cast<std::ptrdiff_t>(static_cast<std::size_t>(m_calibratedEnd - m_top) * rowLength));
    }
    m_calibratedEnd = end;
    // What the next row's calibration reads, fetched while the search works on the rows made.
    Upcoming = {};
    if (end < m_bottom) {
        const std::size_t at = static_cast<std::size_t>(end) * rowLength;
        Upcoming[0] = m_frame.Raw.data() + at;
        if (masters != nullptr && masters->Dark) {
            Upcoming[1] = masters->Dark->data() + at;
        }
        if (masters != nullptr && masters->Flat) {
            Upcoming[2] = masters->Flat->data() + at;
        }
    }
}

void MosaicBand::UseThrough(int row) {
    if (row < m_top) {
        return;
    }
    const auto rowLength = static_cast<std::size_t>(m_frame.Width);
    // The finds come in the order of their indices.
    const std::size_t end = static_cast<std::size_t>(row + 1 - m_top) * rowLength;
    // With a width of 100 and m_top 60, row 63 gives end 400; finds from index 400 on wait for a
    // later call.
    for (; m_put < m_found.size() && m_found[m_put].first < end; ++m_put) {
        m_scratch[m_found[m_put].first] = m_found[m_put].second;
    }
    if (m_frame.Split == nullptr) {
        return;
    }
    // A row of cells needs both its mosaic rows: row 63 completes cell row 31, while row 64 adds
    // nothing until row 65 is done. The other two limits keep the margin below the band and an odd
    // last row out of the split.
    const int cellEnd = std::min({(row + 1) / 2, m_end / 2, m_frame.Height / 2});
    if (m_splitCellEnd >= cellEnd) {
        return;
    }
    const std::size_t at = static_cast<std::size_t>(m_splitCellEnd) * (rowLength / 2);
    const Debayer::RowsOut& planes = m_frame.Planes;
    Debayer::SuperPixelRows(
        std::span<const float>(m_scratch).subspan(static_cast<std::size_t>(2 * m_splitCellEnd - m_top) * rowLength),
        m_frame.Width, static_cast<std::size_t>(cellEnd - m_splitCellEnd), *m_frame.Split,
        {.Red = planes.Red + at,
         .Green = planes.Green + at,
         .Blue = planes.Blue + at,
         .Luminance = planes.Luminance != nullptr ? planes.Luminance + at : nullptr});
    m_splitCellEnd = cellEnd;
}

} // namespace halvorn
