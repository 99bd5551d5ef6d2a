/*
 * Turns a stored, size-independent crop into whole pixels of a given picture. Resolve picks a
 * starting rectangle, either the stored fractions or the auto-trim area fitted to an aspect,
 * normalises the angle, lets FitRotatedBounds shrink and move the rectangle until its turned
 * outline fits, and finally rounds and clamps to the picture. Rectangles stay in doubles until
 * that last step, so the aspect fit and centring are not rounded early. The 16-pixel smallest side
 * is applied again at several stages, and the later clamps rely on the picture itself being at
 * least that large.
 */
#include "edit/CropOptions.h"

#include "common/InvariantNumber.h"
#include "common/SameValue.h"
#include "edit/SaturatingInt.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr double RotationThreshold = 0.05; // smaller rotations count as none
// Fractions this close to 0 or 1 count as the picture's edge, so small rounding errors in stored
// values don't turn a full frame into a crop.
constexpr double FullFrameTolerance = 0.0001;
constexpr double NoAngle = 0.001;   // a resolved angle below this crops without turning
constexpr int SmallestOverlap = 64; // intersections narrower than this keep the crop
constexpr double TinyDivisor = 0.000001;

double Round(double value) {
    return std::nearbyint(value); // ties to even in the default rounding mode
}

const char* Text(bool value) {
    return value ? "True" : "False";
}

// The angle in -180..180 (-180 itself as 180), in tenths of a degree.
double NormalisedAngle(double degrees) {
    // The inner fmod gives -360..360, adding 540 makes it positive, and the outer one wraps it:
    // 270 becomes 810, then 90, then -90. An input of -180 ends at -180, which the next test turns
    // into 180.
    double angle = std::fmod(std::fmod(degrees, 360.0) + 540.0, 360.0) - 180.0;
    if (std::abs(angle + 180.0) < 0.0001) {
        angle = 180.0;
    }
    return Round(angle * 10) / 10 + 0.0; // + 0.0 turns -0 into 0
}

// The auto-trim bounds limited to the picture; the whole picture when they leave it less than a smallest side
// either way, as bounds of another picture or of a damaged file can.
CropOptions::Box InsidePicture(const AutoCropBounds& bounds, const CropOptions::Box& picture) {
    // The sums are made in doubles, so a large corner plus a large size cannot overflow an int.
    const double left = std::max<double>(bounds.X, 0);
    const double top = std::max<double>(bounds.Y, 0);
    const double right = std::min(static_cast<double>(bounds.X) + bounds.Width, picture.Width);
    const double bottom = std::min(static_cast<double>(bounds.Y) + bounds.Height, picture.Height);
    if (right - left < CropOptions::SmallestSide || bottom - top < CropOptions::SmallestSide) {
        return picture;
    }
    return {left, top, right - left, bottom - top};
}

} // namespace

std::string ResolvedCrop::ToString() const {
    return fmt::format(
        "ResolvedCrop {{ CenterX = {}, CenterY = {}, Angle = {}, X = {}, Y = {}, Width = {}, Height = {} }}",
        FormatRoundTrip(CenterX), FormatRoundTrip(CenterY), FormatRoundTrip(Angle), X, Y, Width, Height);
}

bool CropOptions::HasRotation() const {
    return std::abs(RotationDegrees) >= RotationThreshold;
}

// Transposed90 is not tested because Resolve reads it only with auto-trim on, and auto-trim
// already rules out a full frame here.
bool CropOptions::IsFullFrame() const {
    return !AutoTrim && (AspectIndex == 0 || AspectIndex == 1) && std::abs(X) < FullFrameTolerance &&
           std::abs(Y) < FullFrameTolerance && std::abs(Width - 1) < FullFrameTolerance &&
           std::abs(Height - 1) < FullFrameTolerance && !HasRotation();
}

// A result of 0 means no constraint: Resolve fits to an aspect only when it is above 0.
double CropOptions::AspectRatioOf(int aspectIndex, int pictureWidth, int pictureHeight) {
    switch (aspectIndex) {
    case 1:
        return pictureHeight > 0 ? static_cast<double>(pictureWidth) / pictureHeight : 0.0;
    case 2:
        return 1;
    case 3:
        return 4.0 / 3.0;
    case 4:
        return 1.5;
    case 5:
        return 16.0 / 9.0;
    case 6:
        return 0.75;
    case 7:
        return 2.0 / 3.0;
    case 8:
        return 0.5625;
    default:
        return 0;
    }
}

ResolvedCrop CropOptions::Resolve(int width, int height, const std::optional<AutoCropBounds>& bounds) const {
    // Besides rejecting useless input, this keeps the upper limits width - 16 and height - 16 of
    // the later clamps from going negative, which std::clamp does not allow.
    if (width < SmallestSide || height < SmallestSide) {
        throw std::invalid_argument("The picture is too small to crop: at least 16 × 16 pixels are needed.");
    }
    const Box picture{0, 0, static_cast<double>(width), static_cast<double>(height)};
    // Bounds count only with auto-trim on. Without them, or with it off, the rectangle has the
    // whole picture to fit into.
    const Box area = AutoTrim && bounds ? InsidePicture(*bounds, picture) : picture;
    Box rectangle;
    if (!AutoTrim) {
        // The stored fractions already carry the aspect and the transposition.
        rectangle = Box{Round(width * X), Round(height * Y), std::max<double>(SmallestSide, Round(width * Width)),
                        std::max<double>(SmallestSide, Round(height * Height))};
    } else {
        rectangle = area;
        // Width and height are swapped about the same centre. An area of 3000 x 2000 at 0, 0
        // becomes 2000 x 3000 at 500, -500; the part that sticks out is dealt with by
        // FitRotatedBounds.
        if (Transposed90) {
            rectangle = Box{area.X + area.Width / 2 - area.Height / 2, area.Y + area.Height / 2 - area.Width / 2,
                            area.Height, area.Width};
        }
        const double aspect = AspectRatioOf(AspectIndex, width, height);
        if (aspect > 0) {
            // The aspect is reached by shrinking one side and keeping the centre. In 3000 x 2000,
            // 1 : 1 narrows the width to 2000 and moves X by 500, while 16 : 9 lowers the height
            // to 1687.5 and moves Y by 156.25.
            if (aspect < rectangle.Width / rectangle.Height) {
                const double fitted = aspect * rectangle.Height;
                rectangle.X += (rectangle.Width - fitted) / 2;
                rectangle.Width = fitted;
            } else {
                const double fitted = rectangle.Width / aspect;
                rectangle.Y += (rectangle.Height - fitted) / 2;
                rectangle.Height = fitted;
            }
        }
    }
    const double angle = NormalisedAngle(RotationDegrees);
    // The fit also runs at angle 0, where it limits the size to the area and moves the rectangle
    // inside it.
    const Box fitted = FitRotatedBounds(rectangle, angle, area);
    ResolvedCrop crop{.CenterX = fitted.X + fitted.Width / 2,
                      .CenterY = fitted.Y + fitted.Height / 2,
                      .Angle = angle,
                      .X = SaturatingInt(Round(fitted.X)),
                      .Y = SaturatingInt(Round(fitted.Y)),
                      .Width = std::max(SmallestSide, SaturatingInt(Round(fitted.Width))),
                      .Height = std::max(SmallestSide, SaturatingInt(Round(fitted.Height)))};
    if (std::abs(angle) < NoAngle) {
        // The corner is clamped before the size is cut, so at least 16 columns and 16 rows remain
        // to the right and below.
        crop.X = std::clamp(crop.X, 0, width - SmallestSide);
        crop.Y = std::clamp(crop.Y, 0, height - SmallestSide);
        crop.Width = std::min(crop.Width, width - crop.X);
        crop.Height = std::min(crop.Height, height - crop.Y);
    } else {
        // The turned rectangle's 16-pixel floor can still poke out of a thin fit: it is moved back inside, its
        // centre with it.
        crop.Width = std::min(crop.Width, width);
        crop.Height = std::min(crop.Height, height);
        // The size was limited first, so width - crop.Width cannot be negative and the clamp range
        // is valid.
        crop.X = std::clamp(crop.X, 0, width - crop.Width);
        crop.Y = std::clamp(crop.Y, 0, height - crop.Height);
        crop.CenterX = crop.X + crop.Width / 2.0;
        crop.CenterY = crop.Y + crop.Height / 2.0;
    }
    return crop;
}

// The upright box around the turned rectangle decides the scale. A 1000 x 1000 square at 45
// degrees needs a box of about 1414, so in an area of 1000 x 1000 the scale is 0.7071 and the side
// becomes 707. Both sides share one scale, which keeps the aspect except for the floor to whole
// pixels and the smallest side.
CropOptions::Box CropOptions::FitRotatedBounds(const Box& rectangle, double angleDeg, const Box& area) {
    // Written as negated comparisons so that a NaN size is caught along with 0 and negative ones.
    if (!(area.Width > 0) || !(area.Height > 0)) {
        return rectangle;
    }
    const double radians = angleDeg * std::numbers::pi / 180;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    const double w = std::max<double>(SmallestSide, rectangle.Width);
    const double h = std::max<double>(SmallestSide, rectangle.Height);
    const double boxWidth = w * c + h * s;
    const double boxHeight = w * s + h * c;
    const auto quotient = [](double a, double b) { return b > TinyDivisor ? a / b : 1.0; };
    // The cap of 1 means a rectangle that already fits is never enlarged.
    const double k = std::min({1.0, quotient(area.Width, boxWidth), quotient(area.Height, boxHeight)});
    const double newWidth = std::max<double>(SmallestSide, std::floor(w * k));
    const double newHeight = std::max<double>(SmallestSide, std::floor(h * k));
    const double halfX = (newWidth * c + newHeight * s) / 2;
    const double halfY = (newWidth * s + newHeight * c) / 2;
    // The centre must stay half a turned box away from the area's edges. When the 16-pixel minimum
    // makes that box wider than the area, the inner maximum keeps the upper limit from falling
    // below the lower one, and the rectangle is pinned to the left edge.
    const double centreX = std::clamp(rectangle.X + rectangle.Width / 2, area.X + halfX,
                                      std::max(area.X + halfX, area.X + area.Width - halfX));
    const double centreY = std::clamp(rectangle.Y + rectangle.Height / 2, area.Y + halfY,
                                      std::max(area.Y + halfY, area.Y + area.Height - halfY));
    return Box{Round(centreX - newWidth / 2), Round(centreY - newHeight / 2), newWidth, newHeight};
}

// A crop of 1000 x 800 at 0, 0 and bounds of 2000 x 700 at 100, 50 share 900 x 700 at 100, 50. In
// a picture 960 wide and 800 high the width is then cut to 860.
AutoCropBounds CropOptions::IntersectBounds(const AutoCropBounds& crop, const AutoCropBounds& bounds, int width,
                                            int height) {
    const int x = std::max(crop.X, bounds.X);
    const int overlapWidth = std::min(crop.X + crop.Width, bounds.X + bounds.Width) - x;
    if (overlapWidth < SmallestOverlap) {
        return crop;
    }
    const int y = std::max(crop.Y, bounds.Y);
    const int overlapHeight = std::min(crop.Y + crop.Height, bounds.Y + bounds.Height) - y;
    if (overlapHeight < SmallestOverlap) {
        return crop;
    }
    // With the two overlap tests this makes sure the result is at least 64 pixels each way even
    // after it is limited to the picture.
    if (width - x < SmallestOverlap || height - y < SmallestOverlap) {
        return crop;
    }
    return AutoCropBounds{x, y, std::min(overlapWidth, width - x), std::min(overlapHeight, height - y)};
}

bool CropOptions::operator==(const CropOptions& other) const {
    return SameValue(X, other.X) && SameValue(Y, other.Y) && SameValue(Width, other.Width) &&
           SameValue(Height, other.Height) && SameValue(RotationDegrees, other.RotationDegrees) &&
           AspectIndex == other.AspectIndex && AutoTrim == other.AutoTrim && Transposed90 == other.Transposed90;
}

std::size_t CropOptions::Hash() const {
    std::size_t hash = 17;
    for (const double value : {X, Y, Width, Height, RotationDegrees}) {
        // NaN gets one fixed value, because options that compare equal must hash alike.
        // Multiplying before each XOR makes the order of the fields count.
        hash = hash * 1000003u ^ (std::isnan(value) ? 0x7ff8u : std::hash<double>{}(value));
    }
    hash = hash * 1000003u ^ std::hash<int>{}(AspectIndex);
    // The flags use separate bits, so their four combinations contribute 5, 9, 6 and 10, which all
    // differ.
    return hash * 1000003u ^ (AutoTrim ? 1u : 2u) ^ (Transposed90 ? 4u : 8u);
}

std::string CropOptions::ToString() const {
    return fmt::format(
        "CropOptions {{ X = {}, Y = {}, Width = {}, Height = {}, RotationDegrees = {}, AspectIndex = {}, "
        "AutoTrim = {}, Transposed90 = {}, HasRotation = {}, IsFullFrame = {} }}",
        FormatRoundTrip(X), FormatRoundTrip(Y), FormatRoundTrip(Width), FormatRoundTrip(Height),
        FormatRoundTrip(RotationDegrees), AspectIndex, Text(AutoTrim), Text(Transposed90), Text(HasRotation()),
        Text(IsFullFrame()));
}

} // namespace halvorn
