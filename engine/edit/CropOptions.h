#pragma once

#include "edit/AutoCropBounds.h"

#include <cstddef>
#include <optional>
#include <string>

namespace halvorn {

// A crop rectangle turned into pixels for a picture of a given size: the centre (continuous top-down coordinates,
// pixel k spanning k..k+1), the angle in degrees (-180..180, tenths), and the pixel rectangle, top-down. A
// consumer crops with the rotated EditLayer::CropPlanes when |Angle| >= 0.001, else with the axis-aligned one.
struct ResolvedCrop {
    double CenterX = 0;
    double CenterY = 0;
    double Angle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const ResolvedCrop&) const = default;
    std::string ToString() const;
};

// The stored, size-independent description of a crop: a rectangle as fractions of the picture, a rotation, an
// aspect choice, and a switch that crops to the clean area of a stacked picture (the auto-trim bounds) fitted to
// the aspect instead of the stored rectangle. Its defaults are the workflow's: the whole frame, aspect "Original",
// auto-trim on.
struct CropOptions {
    double X = 0;               // left edge, fraction of the picture width
    double Y = 0;               // top edge, fraction of the picture height, from the top
    double Width = 1;           // fraction of the picture width
    double Height = 1;          // fraction of the picture height
    double RotationDegrees = 0; // rotation of the crop rectangle
    int AspectIndex = 1;        // index into the aspect table (AspectRatioOf)
    bool AutoTrim = true;       // crop to the auto-trim bounds fitted to the aspect
    bool Transposed90 = false;  // with AutoTrim: the aspect rectangle turned by 90 degrees

    // A crop side is never below this many pixels.
    static constexpr int SmallestSide = 16;

    // |RotationDegrees| >= 0.05.
    bool HasRotation() const;
    // The whole picture unturned: no auto-trim, a free or original aspect, (0, 0, 1, 1), no rotation.
    bool IsFullFrame() const;

    // Width / height of an aspect: 0 "Free", 1 "Original" (the picture's own; 0 without a height), 2 "1 : 1",
    // 3 "4 : 3", 4 "3 : 2", 5 "16 : 9", 6 "3 : 4", 7 "2 : 3", 8 "9 : 16"; 0 for any other index.
    static double AspectRatioOf(int aspectIndex, int pictureWidth, int pictureHeight);

    // The crop for a picture of width x height, with the picture's auto-trim bounds when known (limited to the
    // picture). The rectangle of every crop, turned or not, lies inside the picture. Throws std::invalid_argument for a picture under 16 pixels a side, which no
    // crop can be taken from.
    ResolvedCrop Resolve(int width, int height, const std::optional<AutoCropBounds>& bounds = std::nullopt) const;

    // A rectangle of doubles.
    struct Box {
        double X = 0;
        double Y = 0;
        double Width = 0;
        double Height = 0;

        bool operator==(const Box&) const = default;
    };

    // The rectangle shrunk (sides at least 16) so that, turned by the angle, it fits inside the area, and moved
    // inside it (to the area's left or top edge when it is larger); the rectangle unchanged for an empty area.
    static Box FitRotatedBounds(const Box& rectangle, double angleDeg, const Box& area);

    // The common part of a crop and another picture's auto-trim bounds, limited to the picture; the crop unchanged
    // when they share less than 64 pixels either way or the picture leaves less than 64 pixels beyond the corner.
    static AutoCropBounds IntersectBounds(const AutoCropBounds& crop, const AutoCropBounds& bounds, int width,
                                          int height);

    // NaN equals NaN.
    bool operator==(const CropOptions& other) const;
    std::size_t Hash() const;
    // "CropOptions { X = 0, Y = 0, ..., HasRotation = False, IsFullFrame = True }".
    std::string ToString() const;
};

} // namespace halvorn
