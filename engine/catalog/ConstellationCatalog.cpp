/*
 * Loads constellation figures and works out how each appears in an image. InFrame follows every
 * figure line along its great circle in short steps, projects the samples through the Wcs and
 * clips the resulting path to the frame, giving drawable pieces. A sample that is none marks a gap
 * in the path, and Pieces breaks the line there. The same walk adds up angular lengths for the
 * visible share, and the figure's own vertices are then projected again to find its stars and the
 * label position.
 */
#include "catalog/ConstellationCatalog.h"

#include "common/InvariantNumber.h"
#include "sky/Wcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

namespace halvorn {

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
// Lines are followed in steps of about this many pixels, and at most this many steps per segment.
constexpr double StepPixels = 20;
constexpr int MaxSteps = 64;
// Vertices closer than this in both axes are one star of the figure.
constexpr double SameStarPixels = 0.5;
// Clipped pieces further apart than this are not joined.
constexpr double JoinTolerancePixels = 1e-6;

// The text split at a separator; empty parts are kept or dropped as asked.
std::vector<std::string_view> Split(std::string_view text, char separator, bool keepEmpty) {
    // Keeping empty parts holds the fields at fixed indexes ("a;;b" gives three parts); dropping
    // them lets repeated separators count as one.
    std::vector<std::string_view> parts;
    while (true) {
        const size_t at = text.find(separator);
        const std::string_view part = text.substr(0, at);
        if (keepEmpty || !part.empty()) {
            parts.push_back(part);
        }
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

std::optional<FigurePoint> ParsePoint(std::string_view text) {
    const auto parts = Split(text, ',', true);
    // Exactly two parts are required, so a point with a missing or extra number is refused as a
    // whole.
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto ra = ParseInvariantDouble(parts[0]);
    const auto dec = ParseInvariantDouble(parts[1]);
    if (!ra || !dec) {
        return std::nullopt;
    }
    return FigurePoint{.RaDeg = *ra, .DecDeg = *dec};
}

double AngleBetween(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    // The arctangent of sine and cosine parts stays accurate for tiny and nearly opposite angles,
    // where an arccosine loses digits; the result runs from 0 to pi and does not need unit
    // vectors.
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

V3 DirectionOf(const FigurePoint& point) {
    return V3::FromRaDec(point.RaDeg * RadiansPerDegree, point.DecDeg * RadiansPerDegree);
}

std::optional<PixelPoint> Project(const Wcs& wcs, const V3& direction) {
    const SkyPoint sky = direction.ToRaDec();
    const auto pixel = wcs.SkyToPixel(sky.Ra, sky.Dec);
    // Pixels that are not finite are turned into gaps here, so the clipping and length sums
    // further on get only finite numbers.
    if (!pixel || !std::isfinite(pixel->X) || !std::isfinite(pixel->Y)) {
        return std::nullopt;
    }
    return pixel;
}

// The steps a segment of `angle` radians is followed in: one per 20 pixels, 1 to 64. A scale that is zero or not
// finite gives the bound it tends to rather than an undefined integer conversion.
int StepCount(double angle, double degreesPerPixel) {
    const double steps = angle / (StepPixels * degreesPerPixel * RadiansPerDegree);
    // Written as a negation so that NaN also gives one step. At 0.001 degrees per pixel a step
    // covers 0.02 degrees: a segment of 0.51 degrees gives 25.5, rounded up to 26, and one of 2
    // degrees would need 100 and is held at 64.
    if (!(steps > 1)) {
        return 1;
    }
    return steps >= MaxSteps ? MaxSteps : static_cast<int>(std::ceil(steps));
}

struct ProjectedLine {
    // The projected samples in path order; none stands for a sample without a pixel or for a
    // skipped segment.
    std::vector<ConstellationCatalog::Entry> Entries;
    double VisibleLength = 0; // radians
    double TotalLength = 0;   // radians
};

ProjectedLine ProjectLine(const std::vector<FigurePoint>& line, const Wcs& wcs, int width, int height, const V3& centre,
                          double radiusRad, double degreesPerPixel) {
    ProjectedLine projected;
    auto& entries = projected.Entries;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const V3 a = DirectionOf(line[k]);
        const V3 b = DirectionOf(line[k + 1]);
        const double angle = AngleBetween(a, b);
        projected.TotalLength += angle;
        // By the triangle inequality no point of the segment can come within radiusRad of the
        // centre when an end is further away than the radius plus the segment's length. With a
        // radius of 2 degrees and a length of 5, ends 8 degrees off are skipped. The length has
        // already been added to the total, and the empty entry keeps the neighbouring segments
        // from being joined across the gap.
        if (radiusRad + angle < AngleBetween(centre, a) && radiusRad + angle < AngleBetween(centre, b)) {
            entries.emplace_back(std::nullopt);
            continue;
        }
        const int steps = StepCount(angle, degreesPerPixel);
        // The last sample of the previous segment is this segment's first vertex, so it is not
        // added twice. After a gap the vertex has to be projected anew from step 0.
        const bool sharesVertex = k > 0 && !entries.empty() && entries.back().has_value();
        // Starts at the shared vertex when there is one; otherwise the first step of this segment
        // would be missing from the visible length.
        const size_t firstPair = sharesVertex ? entries.size() - 1 : entries.size();
        for (int step = sharesVertex ? 1 : 0; step <= steps; ++step) {
            entries.push_back(
                Project(wcs, ConstellationCatalog::Slerp(a, b, angle, static_cast<double>(step) / steps)));
        }
        for (size_t j = firstPair; j + 1 < entries.size(); ++j) {
            // A step counts as visible only with both ends in the frame, so steps that cross the
            // border add nothing. With 26 steps of which 13 lie inside, half the segment's angle
            // is added.
            if (entries[j] && entries[j + 1] && ConstellationCatalog::InsideFrame(*entries[j], width, height) &&
                ConstellationCatalog::InsideFrame(*entries[j + 1], width, height)) {
                projected.VisibleLength += angle / steps;
            }
        }
    }
    return projected;
}

double PixelLength(const std::vector<PixelPoint>& piece) {
    double length = 0;
    for (size_t i = 1; i < piece.size(); ++i) {
        length += std::hypot(piece[i].X - piece[i - 1].X, piece[i].Y - piece[i - 1].Y);
    }
    return length;
}

// Takes the mean of the visible stars, or, with none in the frame, the midpoint between the two
// ends of the longest piece. In that second case pieces must not be empty, which InFrame ensures
// by skipping figures without pieces.
PixelPoint LabelPosition(const std::vector<PixelPoint>& stars, const std::vector<std::vector<PixelPoint>>& pieces) {
    if (!stars.empty()) {
        PixelPoint sum;
        for (const auto& star : stars) {
            sum.X += star.X;
            sum.Y += star.Y;
        }
        return {.X = sum.X / static_cast<double>(stars.size()), .Y = sum.Y / static_cast<double>(stars.size())};
    }
    const std::vector<PixelPoint>* longest = &pieces.front();
    double longestLength = PixelLength(*longest);
    for (const auto& piece : pieces) {
        const double length = PixelLength(piece);
        if (length > longestLength) {
            longest = &piece;
            longestLength = length;
        }
    }
    return {.X = (longest->front().X + longest->back().X) / 2, .Y = (longest->front().Y + longest->back().Y) / 2};
}

} // namespace

std::vector<ConstellationFigure> ConstellationCatalog::Load(const CatalogTables& tables) {
    const auto text = tables("constellations.csv");
    if (!text) {
        throw std::runtime_error("Missing embedded constellations.csv");
    }
    std::vector<ConstellationFigure> figures;
    auto lines = Split(*text, '\n', true);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto fields = Split(line, ';', true);
        if (fields.size() < 3) {
            continue;
        }
        ConstellationFigure figure{.Abbreviation = std::string(fields[0]), .Name = std::string(fields[1]), .Lines = {}};
        // The third field holds polylines separated by "|", each a list of "ra,dec" points
        // separated by blanks: "10,20 11,21|12,22 13,23" gives two lines of two points. A point
        // that does not parse is left out, and its neighbours are then joined directly.
        for (const auto polylineText : Split(fields[2], '|', false)) {
            std::vector<FigurePoint> polyline;
            for (const auto pointText : Split(polylineText, ' ', false)) {
                if (const auto point = ParsePoint(pointText)) {
                    polyline.push_back(*point);
                }
            }
            // A line needs two points to have a segment, and a figure left without lines is not
            // loaded.
            if (polyline.size() >= 2) {
                figure.Lines.push_back(std::move(polyline));
            }
        }
        if (!figure.Lines.empty()) {
            figures.push_back(std::move(figure));
        }
    }
    return figures;
}

std::vector<ConstellationMark> ConstellationCatalog::InFrame(std::span<const ConstellationFigure> figures,
                                                             const Wcs& wcs, int width, int height, const V3& centre,
                                                             double radiusRad, double degreesPerPixel) {
    std::vector<ConstellationMark> marks;
    for (const auto& figure : figures) {
        std::vector<std::vector<PixelPoint>> pieces;
        double visibleLength = 0;
        double totalLength = 0;
        for (const auto& line : figure.Lines) {
            const auto projected = ProjectLine(line, wcs, width, height, centre, radiusRad, degreesPerPixel);
            visibleLength += projected.VisibleLength;
            totalLength += projected.TotalLength;
            Pieces(projected.Entries, width, height,
                   [&](std::vector<PixelPoint> piece) { pieces.push_back(std::move(piece)); });
        }
        if (pieces.empty()) {
            continue;
        }
        std::vector<PixelPoint> stars;
        for (const auto& line : figure.Lines) {
            for (const auto& vertex : line) {
                // The vertices are projected again because the entries mix them with the
                // in-between samples, which are not stars.
                const auto pixel = Project(wcs, DirectionOf(vertex));
                if (!pixel || !InsideFrame(*pixel, width, height)) {
                    continue;
                }
                // A star where several lines meet appears once per line in the figure; counting it
                // repeatedly would pull the label towards it.
                const bool seen = std::any_of(stars.begin(), stars.end(), [&](const PixelPoint& star) {
                    return std::abs(star.X - pixel->X) < SameStarPixels && std::abs(star.Y - pixel->Y) < SameStarPixels;
                });
                if (!seen) {
                    stars.push_back(*pixel);
                }
            }
        }
        // Must be computed before stars and pieces are moved into the mark below.
        const PixelPoint labelAt = LabelPosition(stars, pieces);
        // The visible share is clamped because the summed steps can exceed the total slightly
        // through rounding; a figure of zero length gets 0 instead of a division by zero.
        marks.push_back({.Abbreviation = figure.Abbreviation,
                         .Name = figure.Name,
                         .Lines = std::move(pieces),
                         .Stars = std::move(stars),
                         .LabelAt = labelAt,
                         .Visible = totalLength > 0 ? std::clamp(visibleLength / totalLength, 0.0, 1.0) : 0});
    }
    return marks;
}

// Moves along the great circle at a steady angular rate, with t from 0 to 1. The angle must be the
// one between a and b: for 90 degrees and t = 0.5 both weights are 0.7071.
V3 ConstellationCatalog::Slerp(const V3& a, const V3& b, double angle, double t) {
    const double sinAngle = std::sin(angle);
    // Equal or opposite directions have a sine near zero, which would blow up the weights, so a is
    // returned for every t.
    if (!(sinAngle > 1e-12)) {
        return a;
    }
    const double wa = std::sin((1 - t) * angle) / sinAngle;
    const double wb = std::sin(t * angle) / sinAngle;
    return {wa * a.X + wb * b.X, wa * a.Y + wb * b.Y, wa * a.Z + wb * b.Z};
}

void ConstellationCatalog::Pieces(std::span<const Entry> entries, int width, int height,
                                  const std::function<void(std::vector<PixelPoint>)>& emit) {
    std::vector<PixelPoint> piece;
    // Ends the current piece, passing it on only when it has two points or more, and leaves the
    // buffer empty for the next one.
    const auto close = [&] {
        if (piece.size() >= 2) {
            emit(piece);
        }
        piece.clear();
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        // No segment starts at a gap, at the last entry or before a gap, so the piece ends here.
        if (!entries[i] || i + 1 == entries.size() || !entries[i + 1]) {
            close();
            continue;
        }
        const auto clipped = Clip(*entries[i], *entries[i + 1], width, height);
        if (!clipped) {
            close();
            continue;
        }
        if (!piece.empty() && (std::abs(piece.back().X - clipped->Start.X) > JoinTolerancePixels ||
                               std::abs(piece.back().Y - clipped->Start.Y) > JoinTolerancePixels)) {
            close();
        }
        // Within a running piece the start is already there as the previous segment's end, so only
        // a new piece adds it.
        if (piece.empty()) {
            piece.push_back(clipped->Start);
        }
        piece.push_back(clipped->End);
        // The path has left the frame. Closing here keeps a later re-entry from being linked to
        // this exit by a false line along or across the frame.
        if (!clipped->ReachesEnd) {
            close();
        }
    }
    close();
}

bool ConstellationCatalog::InsideFrame(const PixelPoint& point, int width, int height) {
    // Pixel centres lie on whole numbers, so a width of 100 spans -0.5 to 99.5, both borders
    // included.
    return point.X >= -0.5 && point.X <= width - 0.5 && point.Y >= -0.5 && point.Y <= height - 0.5;
}

std::optional<ConstellationCatalog::Clipped> ConstellationCatalog::Clip(const PixelPoint& p0, const PixelPoint& p1,
                                                                        int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const double dx = p1.X - p0.X;
    const double dy = p1.Y - p0.Y;
    // One row per border, left, right, top and bottom: p tells whether the segment runs inwards
    // (negative) or outwards (positive), and q is the distance of p0 from the border, negative
    // outside. The crossing lies at t = q / p. From (-10.5, 50) to (9.5, 50) the left row is {-20,
    // -10}, so the segment enters at t = 0.5, where x is -0.5.
    const double bounds[4][2] = {
        {-dx, p0.X + 0.5}, {dx, width - 0.5 - p0.X}, {-dy, p0.Y + 0.5}, {dy, height - 0.5 - p0.Y}};
    double t0 = 0;
    double t1 = 1;
    for (const auto& [p, q] : bounds) {
        // Parallel to this border there is no crossing: the segment is wholly on one side, and is
        // dropped when that is the outside.
        if (p == 0) {
            if (q < 0) {
                return std::nullopt;
            }
        } else if (p < 0) {
            t0 = std::max(t0, q / p);
        } else {
            t1 = std::min(t1, q / p);
        }
    }
    // Entering after leaving means the frame is missed; equal values are kept, as the segment
    // touches the frame in one point.
    if (t0 > t1) {
        return std::nullopt;
    }
    const auto at = [&](double t) {
        // Unclipped ends are returned exactly, so consecutive segments meet in identical points.
        // Computed crossings are clamped, since rounding could put them just outside the frame.
        if (t == 0) {
            return p0;
        }
        if (t == 1) {
            return p1;
        }
        return PixelPoint{.X = std::clamp(p0.X + t * dx, -0.5, width - 0.5),
                          .Y = std::clamp(p0.Y + t * dy, -0.5, height - 0.5)};
    };
    // The exact comparison is sound because t1 starts at 1 and changes only when a border cuts the
    // segment earlier.
    return Clipped{.Start = at(t0), .End = at(t1), .ReachesEnd = t1 == 1};
}

} // namespace halvorn
