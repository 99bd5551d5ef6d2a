#pragma once

#include "catalog/AnnotationMarks.h"
#include "pictures/PreviewImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// A reduced brightness copy of a rendered preview: one byte per cell of Reduction x Reduction preview pixels, the
// mean of their blue, green and red bytes, rows from the top.
struct PreviewLuminance {
    std::vector<std::uint8_t> Pixels;
    int Width = 0;     // cells
    int Height = 0;    // cells
    int Reduction = 1; // preview pixels per cell side

    bool operator==(const PreviewLuminance&) const = default;
    std::string ToString() const;
};

// Whether marked objects stand out of the displayed preview, so that a view can keep only the objects one can see:
// each mark's inner disc is compared with a ring around it.
struct DsoVisibility {
    // The preview reduced to at most maxCells cells along its longer side. Throws std::invalid_argument for
    // maxCells below 1 or a preview whose pixels do not match its size.
    static PreviewLuminance Luminance(const PreviewImage& preview, int maxCells);

    // One flag per mark: true when the mark's disc is brighter or darker than its ring by more than the ring's
    // noise allows, or when it cannot be tested (outside the preview, too few cells, a position or size that is
    // not finite). scale converts picture pixels into cells; picture rows count from the bottom (sensorHeight).
    static std::vector<bool> Visible(const PreviewLuminance& luminance, std::span<const DsoMark> marks,
                                     int sensorHeight, double scale);
};

} // namespace halvorn
