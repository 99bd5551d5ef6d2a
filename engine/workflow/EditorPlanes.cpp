/*
 * Reads a picture file into linear planes, evens out their sky and colour, and makes either the
 * full planes or a binned preview. ReadStack finds the planes, sky levels and gains; Balanced then
 * consumes that read, while PreviewOf only looks at it, so a preview has to be made before the
 * read is moved into Balanced. Both run their samples through the same Balance rows, which keeps
 * preview and full picture in agreement. ReadFileWithCompanionStars adds an unbalanced stars
 * picture from a neighbouring file when its shape matches.
 */
#include "workflow/EditorPlanes.h"

#include "common/InvariantNumber.h"
#include "edit/EditLayer.h"
#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view StarlessSuffix = "_starless";
constexpr std::string_view StarsSuffix = "_stars";
constexpr std::array<const char*, 3> GainKeywords = {"XKGAINR", "XKGAING", "XKGAINB"};
constexpr int Green = 1;

// Zero and non-finite samples stand for gaps without data. Negative values are real samples and
// count.
bool Counts(float value) {
    return value != 0.0f && std::isfinite(value);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        // The casts matter: tolower is undefined for a negative char, which a non-ASCII file name
        // can contain.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The planes of a picture as its reader gives them: the colour planes, else the one data plane.
std::vector<std::vector<float>> PlanesAsRead(const FitsImage& image) {
    std::vector<std::vector<float>> planes;
    if (!image.Planes.empty()) {
        for (const FloatBuffer& plane : image.Planes) {
            planes.emplace_back(plane.begin(), plane.end());
        }
    } else {
        planes.emplace_back(image.Data.begin(), image.Data.end());
    }
    return planes;
}

double GainOf(const FitsImage& image, const char* keyword) {
    const std::optional<double> gain = image.GetDouble({keyword});
    // A gain of zero would flatten a plane to one value and a negative one would invert it, so
    // both fall back to 1, as do a missing card and a non-finite number.
    return gain && std::isfinite(*gain) && *gain > 0.0 ? *gain : 1.0;
}

// Every zero or non-finite sample becomes its plane's sky; with three planes each value v of plane c becomes
// (v - sky(c)) x gain(c) + sky(green).
class Balance {
public:
    Balance(const std::vector<double>& sky, const std::vector<double>& gains)
        : m_sky(sky), m_gains(gains), m_colour(sky.size() == 3), m_skyGreen(m_colour ? sky[Green] : 0.0) {}

    // count samples of a plane, balanced from `from` into `to` (which may be `from`).
    void Row(std::size_t plane, const float* from, float* to, std::size_t count) const {
        const double sky = m_sky[plane];
        const auto gap = static_cast<float>(sky);
        if (!m_colour) {
            for (std::size_t i = 0; i < count; ++i) {
                to[i] = Counts(from[i]) ? from[i] : gap;
            }
            return;
        }
        const double gain = m_gains[plane];
        // With a red sky of 0.02, a red gain of 1.5 and a green sky of 0.03, a red sample of 0.04
        // becomes 0.02 x 1.5 + 0.03 = 0.06. A gap takes the red sky and so lands on 0.03, the
        // level to which all three planes are brought.
        const double skyGreen = m_skyGreen;
        // What a gap becomes, worked out as for any sample.
        const auto balancedGap = static_cast<float>((gap - sky) * gain + skyGreen);
        for (std::size_t i = 0; i < count; ++i) {
            // Each output depends only on the input at the same index, read before it is written,
            // so balancing in place works and rows can be handled in any split.
            const float value = from[i];
            to[i] = Counts(value) ? static_cast<float>((value - sky) * gain + skyGreen) : balancedGap;
        }
    }

private:
    // References, not copies: the sky and gain vectors must outlive the Balance and must not be
    // moved from while it is in use.
    const std::vector<double>& m_sky;
    const std::vector<double>& m_gains;
    bool m_colour;
    double m_skyGreen;
};

} // namespace

std::string BalancedPlanes::ToString() const {
    return fmt::format(
        "BalancedPlanes {{ Planes = {}, Width = {}, Height = {}, Sky = [{}], Gains = [{}], Debayered = {} }}",
        Planes.size(), Width, Height, fmt::join(Sky, ", "), fmt::join(Gains, ", "), Debayered);
}

std::string StackShape::ToString() const {
    return fmt::format("StackShape {{ Width = {}, Height = {}, Planes = {} }}", Width, Height, Planes);
}

std::string PictureWithStars::ToString() const {
    return fmt::format("PictureWithStars {{ Picture = {}, Stars = {}, StarsLabel = {} }}", Picture.ToString(),
                       Stars ? Stars->ToString() : "none", StarsLabel);
}

double EditorPlanes::SkyOf(std::span<const float> plane) {
    // Takes every step-th value: 1,000,000 values give a step of 5 and 200,000 samples. Integer
    // division keeps the step at 1 for fewer than 400,000 values, so the sample can be nearly
    // twice the target.
    std::size_t step = plane.size() / SkySampleTarget;
    if (step < 2) {
        step = 1;
    }
    std::vector<float> sample;
    sample.reserve(plane.size() / step + 1);
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (Counts(plane[i])) {
            sample.push_back(plane[i]);
        }
    }
    if (sample.empty()) {
        return 0.0;
    }
    // For an even count this is the higher of the two middle values: 1, 2, 3, 4 gives 3.
    // nth_element puts just that value in place without a full sort, and it reorders the sample,
    // not the plane.
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

BalancedPlanes EditorPlanes::BalancedStackPlanes(const fs::path& path) {
    return Balanced(ReadStack(path));
}

// Demosaiced planes come first because ReadStack releases the image once they exist. The spans own
// nothing: they hold only while this object keeps its buffers, so take them again after a move or
// a release.
std::vector<std::span<const float>> StackRead::Planes() const {
    if (!Demosaiced.empty()) {
        return {Demosaiced.begin(), Demosaiced.end()};
    }
    if (!Image.Planes.empty()) {
        return {Image.Planes.begin(), Image.Planes.end()};
    }
    return {std::span<const float>(Image.Data)};
}

StackRead EditorPlanes::ReadStack(const fs::path& path) {
    // The planes are what the editor uses; a colour cube's luminance is not made.
    StackRead read{.Image = FitsReader::Read(path, {.PlanesOnly = true})};
    read.Width = read.Image.Width;
    read.Height = read.Image.Height;
    const std::optional<BayerLayout> named = BayerLayout::From(read.Image.Header);
    // Demosaics only when the file gave no colour planes, has raw samples of a known width and
    // names a Bayer layout. Otherwise the planes stay as the reader gave them.
    if (read.Image.Planes.empty() && !read.Image.Raw.empty() && read.Image.RawWidth > 0 && named) {
        const int width = read.Image.RawWidth;
        // The height follows from the number of samples: 24,000,000 of them at a width of 6000
        // make 4000 rows. Samples short of a full row are not counted.
        const int height = static_cast<int>(read.Image.Raw.size() / static_cast<std::size_t>(width));
        const BayerLayout::Validation checked = named->Validate(read.Image.Raw, width, height);
        // Uses the layout that Validate returns after looking at the samples, which need not be
        // the one the header names.
        for (const FloatBuffer& plane : Debayer::Bilinear(read.Image.Raw, width, height, checked.Layout)) {
            read.Demosaiced.emplace_back(plane.begin(), plane.end());
        }
        // Rounds an odd side down to an even one, 3001 to 3000. PreviewOf walks the planes with
        // this width, so it has to agree with the size of the demosaiced planes.
        read.Width = width / 2 * 2;
        read.Height = height / 2 * 2;
    }
    const std::vector<std::span<const float>> planes = read.Planes();
    const bool colour = planes.size() == 3;
    // Each plane's sample is a pass over memory of its own: the planes are sampled side by side.
    read.Sky.resize(planes.size());
    tbb::parallel_for(std::size_t{0}, planes.size(), [&](std::size_t c) { read.Sky[c] = SkyOf(planes[c]); });
    for (std::size_t c = 0; c < planes.size(); ++c) {
        read.Gains.push_back(colour ? GainOf(read.Image, GainKeywords[c]) : 1.0);
    }
    // The spans in planes point into Demosaiced in this case, and the gains have been read, so the
    // image's buffers can go.
    if (!read.Demosaiced.empty()) {
        read.Image.Release();
    }
    return read;
}

BalancedPlanes EditorPlanes::Balanced(StackRead read) {
    // Noted before the move below empties Demosaiced, which would make the answer wrong.
    const bool debayered = !read.Demosaiced.empty();
    BalancedPlanes result{.Planes = debayered ? std::move(read.Demosaiced) : PlanesAsRead(read.Image),
                          .Width = read.Width,
                          .Height = read.Height,
                          .Sky = std::move(read.Sky),
                          .Gains = std::move(read.Gains),
                          .Debayered = debayered};
    // Has to follow PlanesAsRead, which copies out of the image. Releasing it now avoids holding
    // the samples twice during balancing.
    read.Image.Release();
    // Built on the result's vectors, because those of read have just been moved from.
    const Balance balance(result.Sky, result.Gains);
    for (std::size_t c = 0; c < result.Planes.size(); ++c) {
        float* plane = result.Planes[c].data();
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, result.Planes[c].size()),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              balance.Row(c, plane + range.begin(), plane + range.begin(), range.size());
                          });
    }
    return result;
}

BalancedPreview EditorPlanes::PreviewOf(const StackRead& read, int previewSize) {
    const std::vector<std::span<const float>> planes = read.Planes();
    const int width = read.Width;
    const int height = read.Height;
    // The bin sets both preview sides by integer division. With a bin of 4, a height of 4001 gives
    // 1000 preview rows and leaves one stored row over, which is dealt with at the end.
    const int bin = EditLayer::PreviewBin(width, previewSize);
    BalancedPreview preview{.Planes = std::vector<std::vector<float>>(planes.size()),
                            .Width = width / bin,
                            .Height = height / bin};
    for (std::vector<float>& plane : preview.Planes) {
        plane.resize(static_cast<std::size_t>(preview.Width) * preview.Height);
    }
    const Balance balance(read.Sky, read.Gains);
    // The balanced stored rows first .. first + count - 1 of every plane, into rows (each plane's first count rows).
    const auto balanceRows = [&](int first, int count, EditLayer::PlaneList& rows) {
        for (std::size_t c = 0; c < planes.size(); ++c) {
            // The blocks are all bin rows high, so a reused buffer already has its size after the
            // first one and resize allocates nothing. Row then overwrites every value left from
            // the block before.
            rows[c].resize(static_cast<std::size_t>(count) * width);
            balance.Row(c, planes[c].data() + static_cast<std::size_t>(first) * width, rows[c].data(), rows[c].size());
        }
    };
    // Each preview row's block of full rows is balanced into a small buffer, binned and searched for the peak, as
    // the editor's layer bins and measures its full planes.
    // Each worker keeps its buffer from block to block: a fresh one for each would cost a page-fault pass.
    tbb::enumerable_thread_specific<EditLayer::PlaneList> buffers(planes.size());
    // Workers write separate preview rows, so only the peak has to be joined. Taking the larger of
    // two peaks gives the same result however the rows are split.
    const double binnedPeak = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, preview.Height), 0.0,
        [&](const tbb::blocked_range<int>& previewRows, double peak) {
            EditLayer::PlaneList& rows = buffers.local();
            std::vector<float*> into(planes.size());
            for (int py = previewRows.begin(); py < previewRows.end(); ++py) {
                // Stored rows run bottom up and preview rows top down, so the first preview row
                // takes the highest stored rows. With a height of 10 and a bin of 4, preview row 0
                // covers stored rows 6 to 9 and row 1 covers 2 to 5; rows 0 and 1 stay uncovered.
                balanceRows(height - bin * py - bin, bin, rows);
                for (std::size_t c = 0; c < planes.size(); ++c) {
                    into[c] = preview.Planes[c].data() + static_cast<std::size_t>(py) * preview.Width;
                }
                // Row bin - 1 of the buffer is the topmost of the block, since the buffer keeps
                // the stored order. The running peak goes in and comes back updated.
                peak = EditLayer::BinPreviewRow(rows, width, bin - 1, bin, preview.Width, false, into, peak);
            }
            return peak;
        },
        [](double a, double b) { return std::max(a, b); });
    // The bottom stored rows that no preview row covers count for the peak too.
    const int uncovered = height - preview.Height * bin;
    if (uncovered > 0) {
        EditLayer::PlaneList rows(planes.size());
        balanceRows(0, uncovered, rows);
        preview.Peak = std::max(binnedPeak, EditLayer::PeakOf(rows, width, uncovered));
    } else {
        preview.Peak = binnedPeak;
    }
    return preview;
}

std::optional<StackShape> EditorPlanes::ShapeOf(const FitsImage& header) {
    const auto depth = header.Header.find("NAXIS3");
    // A header without NAXIS3 means one plane, while a value that is no number leaves planes empty
    // and gives no shape.
    const std::optional<int> planes = depth == header.Header.end() ? 1 : ParseInvariantInt(depth->second);
    // The Bayer test applies to a single plane only, because ReadStack does not demosaic a file
    // that already has colour planes. Two planes, or more than three, give no shape.
    if (header.Width <= 0 || header.Height <= 0 || !planes || (*planes != 1 && *planes != 3) ||
        (*planes == 1 && BayerLayout::From(header.Header))) {
        return std::nullopt;
    }
    return StackShape{.Width = header.Width, .Height = header.Height, .Planes = *planes};
}

StackShape EditorPlanes::ShapeOf(const StackRead& read) {
    return StackShape{.Width = read.Width, .Height = read.Height, .Planes = static_cast<int>(read.Planes().size())};
}

// "M31_starless.fits" and "M31.fits" both lead to "M31_stars.fits", and "M31_stars.fits" itself
// leads to none. Suffixes match in any ASCII case, but the one added is lower case. This only
// builds a name; whether the file exists is for the caller to test.
std::optional<fs::path> EditorPlanes::CompanionStarsPath(const fs::path& path) {
    const std::string stem = path.stem().string();
    std::string companion;
    if (EndsWithIgnoringCase(stem, StarlessSuffix)) {
        companion = stem.substr(0, stem.size() - StarlessSuffix.size());
    } else if (EndsWithIgnoringCase(stem, StarsSuffix)) {
        return std::nullopt;
    } else {
        companion = stem;
    }
    return path.parent_path() / (companion + std::string(StarsSuffix) + path.extension().string());
}

PictureWithStars EditorPlanes::ReadFileWithCompanionStars(const fs::path& path) {
    // Stands outside the try block, so an error in the picture itself reaches the caller; only the
    // companion may fail silently.
    PictureWithStars result{.Picture = BalancedStackPlanes(path)};
    const std::optional<fs::path> companion = CompanionStarsPath(path);
    std::error_code error;
    // With an error code, a path that cannot be examined gives false instead of an exception, and
    // the picture is returned without stars.
    if (!companion || !fs::is_regular_file(*companion, error)) {
        return result;
    }
    try {
        FitsImage image = FitsReader::Read(*companion);
        std::vector<std::vector<float>> planes = PlanesAsRead(image);
        // Compared with the picture's final size, which for a demosaiced mosaic may be smaller
        // than its raw size. The test comes before the release, while the image is still whole.
        const bool fits = image.Width == result.Picture.Width && image.Height == result.Picture.Height &&
                          planes.size() == result.Picture.Planes.size();
        image.Release();
        if (!fits) {
            return result;
        }
        // Sky and Gains stay empty because these planes are not balanced: zero samples remain zero
        // instead of being filled with a sky level.
        result.Stars = BalancedPlanes{.Planes = std::move(planes),
                                      .Width = result.Picture.Width,
                                      .Height = result.Picture.Height,
                                      .Sky = {},
                                      .Gains = {},
                                      .Debayered = false};
        result.StarsLabel = companion->filename().string();
        result.StarsPath = *companion;
    } catch (const std::runtime_error&) {
        // The file system's errors and damaged or unsupported data: the picture opens with its plain look, as it
        // would with no companion at all.
        result.Stars.reset();
    }
    return result;
}

} // namespace halvorn
