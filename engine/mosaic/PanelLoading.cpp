/*
 * Turns a panel file into a MosaicPanel and supplies the function that later delivers its pixels.
 * LoadPanelFromFile reads the picture once, measures stars, sky solution, coverage and noise on
 * the unbalanced planes, then installs LoadPlanes. Whether that function reuses the kept pixels or
 * reads the file again, it ends in BalancedPlanes, so both routes treat pixels alike. The
 * measurements work through spans over the planes, so they must finish before the planes are moved
 * into the keeper.
 */
#include "mosaic/PanelLoading.h"

#include "colour/NarrowbandStatistics.h"
#include "common/InvariantNumber.h"
#include "common/NanOrder.h"
#include "common/OperationErrors.h"
#include "mosaic/EdgeTrimming.h"
#include "pictures/FitsReader.h"
#include "process/PictureAlign.h"
#include "process/PictureSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace halvorn::MosaicStitcher {

namespace {

constexpr int MaxIsolatedStars = 1800;
// With fewer stars than this from the solver, or with no solver, LoadPanelFromFile uses
// PictureAlign's stars instead.
constexpr std::size_t FewIsolatedStars = 50;
// Sets the sampling stride in SkyLevel rather than an exact count: the stride is a whole number,
// so just under twice as many samples can be taken.
constexpr std::size_t SkySamples = 100000;
constexpr double SkyQuantile = 0.25;
constexpr const char* LabelSeparator = " · ";

// Text of nothing but whitespace comes back empty, which the label code treats the same as a
// missing value.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> HeaderText(const FitsHeader& header, std::string_view key) {
    const auto found = header.find(std::string(key));
    if (found == header.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A missing key and a value that does not parse both give nullopt, so callers need one test for
// either.
std::optional<int> HeaderInt(const FitsHeader& header, std::string_view key) {
    const std::optional<std::string> text = HeaderText(header, key);
    return text ? ParseInvariantInt(*text) : std::nullopt;
}

std::optional<double> HeaderDouble(const FitsHeader& header, std::string_view key) {
    const std::optional<std::string> text = HeaderText(header, key);
    return text ? ParseInvariantDouble(*text) : std::nullopt;
}

// The colour planes of a three-plane picture, else its one data plane.
PanelPlanes PlanesOf(FitsImage& image) {
    // The pixels are copied, leaving the image's header and size usable afterwards.
    PanelPlanes planes;
    if (image.Planes.size() == 3) {
        for (FloatBuffer& plane : image.Planes) {
            planes.emplace_back(plane.begin(), plane.end());
        }
    } else {
        planes.emplace_back(image.Data.begin(), image.Data.end());
    }
    return planes;
}

// These are views, not copies: they hold as long as the planes' own buffers do.
std::vector<std::span<const float>> Spans(const PanelPlanes& planes) {
    return std::vector<std::span<const float>>(planes.begin(), planes.end());
}

// The sky level gains are applied about: the lower quartile of a sparse sample, measured before masking.
float SkyLevel(const std::vector<float>& plane) {
    // A plane of 4,000,000 pixels gives a step of 40 and so 100,000 samples; one below 200,000
    // pixels gives a step of 1 and is read whole.
    const std::size_t step = std::max<std::size_t>(1, plane.size() / SkySamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        // Zeros mark empty pixels; counting them would drag the quartile of a panel with wide
        // empty borders down to 0.
        if (std::isfinite(plane[i]) && plane[i] != 0) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end(), NanOrder{});
    // The quantile is below 1, so the index stays inside the samples: 10 samples give index 2, the
    // third lowest, and a single sample gives index 0.
    return samples[static_cast<std::size_t>(static_cast<double>(samples.size()) * SkyQuantile)];
}

// A stored gain that is missing, unreadable, not finite or not positive counts as 1.
double GainOf(const FitsHeader& header, std::string_view key) {
    const std::optional<double> gain = HeaderDouble(header, key);
    return gain && std::isfinite(*gain) && *gain > 0 ? *gain : 1;
}

// The one test of emptiness shared by the border fill and HoldsData. NaN counts as empty, so a
// pixel the fill has already masked still passes it.
bool IsEmpty(float value) {
    return value == 0 || !std::isfinite(value);
}

// Whether any pixel of the panel's clean rectangle (its valid lines, two pixels inside its edges) holds data in
// the first plane: an empty panel, or one too small to keep a pixel after its edges are trimmed, gives the mosaic
// nothing.
bool HoldsData(const MosaicPanel& panel, const std::vector<std::span<const float>>& planes) {
    const SourceRect rect = FindValidDataBounds(panel, planes, panel.Width, panel.Height, 0, SharedSides{});
    // Rounding inwards keeps the scan within the rectangle: sides at 2.3 and 9.7 scan 3 to 9. A
    // rectangle with no whole pixel leaves the start beyond the end, so the loops do not run and
    // the answer is false.
    const int x0 = static_cast<int>(std::ceil(rect.X0));
    const int y0 = static_cast<int>(std::ceil(rect.Y0));
    const int x1 = static_cast<int>(std::floor(rect.X1));
    const int y1 = static_cast<int>(std::floor(rect.Y1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!IsEmpty(planes[0][static_cast<std::size_t>(y) * panel.Width + x])) {
                return true;
            }
        }
    }
    return false;
}

// A panel's pixels as its loading read them, handed out once.
class KeptPixels {
public:
    explicit KeptPixels(PanelPlanes planes) : m_planes(std::move(planes)) {}

    std::optional<PanelPlanes> Take() {
        // The lock makes the move and the reset one step, so two loads running at once cannot both
        // receive the pixels.
        const std::lock_guard guard(m_lock);
        std::optional<PanelPlanes> taken = std::move(m_planes);
        // An optional that has been moved from still counts as holding a value; without the reset
        // a second call would hand out emptied planes instead of nullopt.
        m_planes.reset();
        return taken;
    }

private:
    std::mutex m_lock;
    std::optional<PanelPlanes> m_planes;
};

} // namespace

FitsImage ReadPanelImage(const std::filesystem::path& path, const PictureDecoder& pictures) {
    if (FitsReader::IsPicture(path)) {
        // Without a decoder an ordinary picture is not a FITS file in disguise: reading it as one would only fail
        // later with a message about FITS.
        std::optional<FitsImage> decoded = pictures ? pictures(path) : std::nullopt;
        // A missing decoder and a decoder that returns nothing both end here.
        if (!decoded) {
            throw InvalidData("The picture could not be decoded.");
        }
        return std::move(*decoded);
    }
    return FitsReader::Read(path);
}

// Fills inwards from the four sides with an explicit stack, so a large empty area cannot exhaust
// the call stack. Neighbours are joined by their sides only: a zero at (1, 1) that touches an
// empty corner (0, 0) diagonally, with data on its four sides, stays 0.
void MaskEmptyBorder(std::span<float> plane, int width, int height) {
    const std::int64_t w = width;
    const std::int64_t h = height;
    // A plane shorter than the stated size is left untouched, since the indices below would run
    // past its end.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(plane.size()) < w * h) {
        return;
    }
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<bool> visited(static_cast<std::size_t>(w * h), false);
    std::vector<std::int64_t> stack;
    const auto seed = [&](std::int64_t index) {
        // A pixel is marked when pushed, not when popped, so it enters the stack at most once. The
        // mark is needed because a masked pixel is NaN and would still count as empty.
        if (!visited[index] && IsEmpty(plane[index])) {
            visited[index] = true;
            stack.push_back(index);
        }
    };
    for (std::int64_t x = 0; x < w; ++x) {
        seed(x);
        seed((h - 1) * w + x);
    }
    for (std::int64_t y = 0; y < h; ++y) {
        seed(y * w);
        seed(y * w + w - 1);
    }
    while (!stack.empty()) {
        const std::int64_t index = stack.back();
        stack.pop_back();
        plane[index] = nan;
        const std::int64_t x = index % w;
        const std::int64_t y = index / w;
        // The column checks keep the fill from stepping off one row's end onto the next row's
        // start, which are adjacent in memory.
        if (x > 0) {
            seed(index - 1);
        }
        if (x + 1 < w) {
            seed(index + 1);
        }
        if (y > 0) {
            seed(index - w);
        }
        if (y + 1 < h) {
            seed(index + w);
        }
    }
    // Catches what the fill did not reach: an infinity or NaN enclosed by data becomes the same
    // quiet NaN.
    for (std::int64_t i = 0; i < w * h; ++i) {
        if (!std::isfinite(plane[i])) {
            plane[i] = nan;
        }
    }
}

// Masks the border of every plane, whatever their number, and applies gains to three-plane
// pictures whose header stores at least one. A gain missing beside a stored one counts as 1, but
// its channel is still moved onto the green sky.
PanelPlanes BalancedPlanes(PanelPlanes planes, int width, int height, const FitsHeader& header) {
    std::vector<float> skies;
    for (std::vector<float>& plane : planes) {
        skies.push_back(SkyLevel(plane));
        MaskEmptyBorder(plane, width, height);
    }
    const bool hasGains = header.contains("XKGAINR") || header.contains("XKGAING") || header.contains("XKGAINB");
    if (planes.size() != 3 || !hasGains) {
        return planes;
    }
    const double gains[] = {GainOf(header, "XKGAINR"), GainOf(header, "XKGAING"), GainOf(header, "XKGAINB")};
    const double pedestal = skies[1];
    for (std::size_t c = 0; c < 3; ++c) {
        for (float& value : planes[c]) {
            if (std::isfinite(value)) {
                // The gain stretches the distance from the channel's own sky, then the green sky
                // is added back. With a red sky of 0.10, a gain of 1.5 and a green sky of 0.08, a
                // value of 0.30 becomes 0.38 and the sky itself becomes 0.08.
                value = static_cast<float>((value - skies[c]) * gains[c] + pedestal);
            }
        }
    }
    return planes;
}

PanelPlanes ReadBalancedPlanes(const std::filesystem::path& path, const PictureDecoder& pictures) {
    FitsImage image = ReadPanelImage(path, pictures);
    return BalancedPlanes(PlanesOf(image), image.Width, image.Height, image.Header);
}

std::shared_ptr<MosaicPanel> LoadPanelFromFile(const std::filesystem::path& path, const PanelSources& sources,
                                               const StatusReceiver& status, const std::optional<std::string>& label) {
    std::string name = path.stem().string();
    // A blank label counts as none given, so the panel then gets its name from the header or the
    // file.
    const bool labelled = label && !Trimmed(*label).empty();
    const std::string shown = label ? *label : name;
    if (status) {
        status("Reading " + shown + "…");
    }
    FitsImage image = ReadPanelImage(path, sources.Pictures);
    PanelPlanes planes = PlanesOf(image);
    const std::vector<std::span<const float>> spans = Spans(planes);
    const int width = image.Width;
    const int height = image.Height;

    // A solution in the header takes precedence; the solver is asked for one further down when the
    // header has none.
    std::optional<PlateSolution> plate = PlateSolution::FromFitsHeader(image.Header, width, height);
    PanelPlateSource plateSource = plate ? PanelPlateSource::Header : PanelPlateSource::None;
    bool solveTried = false;
    std::vector<Star> stars;
    if (sources.Solver) {
        stars = sources.Solver->ExtractIsolatedStars(spans, width, height, MaxIsolatedStars);
    }
    // The second search replaces the first list rather than adding to it, so stars from the two
    // methods are not mixed.
    if (stars.size() < FewIsolatedStars) {
        stars = PictureAlign::FindStars(spans, width, height);
    }
    if (!plate && sources.Solver && sources.Solver->IsAvailable()) {
        if (status) {
            status("Plate-solving " + shown + "…");
        }
        plate = sources.Solver->SolvePicture(spans, width, height);
        // Records the attempt whether or not it succeeded; it stays false when the header had a
        // solution or no solver was available.
        solveTried = true;
        plateSource = plate ? PanelPlateSource::Solved : PanelPlateSource::None;
    }

    const FitsHeader& header = image.Header;
    // OBJECT replaces the file's stem as the name. The status messages above have already used the
    // stem or the given label.
    if (const std::optional<std::string> object = HeaderText(header, "OBJECT"); object && !Trimmed(*object).empty()) {
        name = Trimmed(*object);
    }
    const std::optional<std::string> filter = HeaderText(header, "FILTER");
    const std::string suffix = filter && !Trimmed(*filter).empty() ? LabelSeparator + Trimmed(*filter) : "";

    auto panel = std::make_shared<MosaicPanel>();
    panel->Path = path.string();
    // A given label is used as it stands, without the filter. Otherwise an OBJECT of "M 31" and a
    // FILTER of "Ha" give "M 31 · Ha".
    panel->Label = labelled ? *label : name + suffix;
    panel->SourcePath = path.string();
    panel->Width = width;
    panel->Height = height;
    panel->PlaneCount = static_cast<int>(planes.size());
    panel->Plate = plate;
    panel->PlateSource = plateSource;
    panel->SolveTried = solveTried;
    panel->Stars = std::move(stars);

    // The rectangle counts when all four keys parse and it spans more than half the panel each
    // way: in a panel 4000 wide, an X0 of 100 needs an X1 above 2100.
    const std::optional<int> x0 = HeaderInt(header, "XKCOVX0");
    const std::optional<int> y0 = HeaderInt(header, "XKCOVY0");
    const std::optional<int> x1 = HeaderInt(header, "XKCOVX1");
    const std::optional<int> y1 = HeaderInt(header, "XKCOVY1");
    // 64-bit sums: a hostile header's values near the integer limits must not wrap into a "covered" rectangle; and
    // a rectangle wholly outside the panel describes some other picture.
    if (x0 && y0 && x1 && y1 && std::int64_t{*x0} + width / 2 < *x1 && std::int64_t{*y0} + height / 2 < *y1 &&
        *x0 < width && *y0 < height && *x1 >= 0 && *y1 >= 0) {
        panel->HasCoverage = true;
        // A rectangle that overhangs the panel is cut to it: at a width of 4000, sides of -5 and
        // 4003 become 0 and 3999.
        panel->CoverageX0 = std::clamp(*x0, 0, width - 1);
        panel->CoverageY0 = std::clamp(*y0, 0, height - 1);
        panel->CoverageX1 = std::clamp(*x1, 0, width - 1);
        panel->CoverageY1 = std::clamp(*y1, 0, height - 1);
    }
    // Measured on the green plane of a colour picture, before any gain is applied.
    panel->Noise = NarrowbandStatistics::Spread(spans[planes.size() == 3 ? 1 : 0], width, height);
    panel->FrameCount = std::max(0, HeaderInt(header, "NCOMBINE").value_or(0));
    const std::optional<double> exposure = HeaderDouble(header, "EXPTIME");
    panel->TotalExposure = exposure && std::isfinite(*exposure) && *exposure > 0 ? *exposure : 0;
    panel->IsPicture = FitsReader::IsPicture(path);
    // Comes after the size and coverage are set, because the panel itself is handed to the bounds
    // search.
    panel->HasData = HoldsData(*panel, spans);
    if (!sources.KeepPixels) {
        // The path and decoder are captured by value, so the function does not depend on `sources`
        // outliving this call. The stop token is not consulted.
        panel->LoadPlanes = [path, pictures = sources.Pictures](std::stop_token) {
            return ReadBalancedPlanes(path, pictures);
        };
        return panel;
    }
    // The first load takes the pixels read here, balanced as a fresh read would balance them; later loads read the
    // file again.
    auto kept = std::make_shared<KeptPixels>(std::move(planes));
    // The keeper is shared, so copies of this function draw on the same single set of pixels. The
    // header is moved out of the image here, so nothing after this may read it.
    panel->LoadPlanes = [path, pictures = sources.Pictures, kept, width, height,
                         header = std::move(image.Header)](std::stop_token) {
        if (std::optional<PanelPlanes> planes = kept->Take()) {
            return BalancedPlanes(std::move(*planes), width, height, header);
        }
        return ReadBalancedPlanes(path, pictures);
    };
    return panel;
}

} // namespace halvorn::MosaicStitcher
