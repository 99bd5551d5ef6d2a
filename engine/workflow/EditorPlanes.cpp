#include "workflow/EditorPlanes.h"

#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view StarlessSuffix = "_starless";
constexpr std::string_view StarsSuffix = "_stars";
constexpr std::array<const char*, 3> GainKeywords = {"XKGAINR", "XKGAING", "XKGAINB"};
constexpr int Green = 1;

bool Counts(float value) {
    return value != 0.0f && std::isfinite(value);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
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
    return gain && std::isfinite(*gain) && *gain > 0.0 ? *gain : 1.0;
}

void Rows(std::size_t count, const auto& body) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            body(i);
        }
    });
}

} // namespace

std::string BalancedPlanes::ToString() const {
    return fmt::format(
        "BalancedPlanes {{ Planes = {}, Width = {}, Height = {}, Sky = [{}], Gains = [{}], Debayered = {} }}",
        Planes.size(), Width, Height, fmt::join(Sky, ", "), fmt::join(Gains, ", "), Debayered);
}

std::string PictureWithStars::ToString() const {
    return fmt::format("PictureWithStars {{ Picture = {}, Stars = {}, StarsLabel = {} }}", Picture.ToString(),
                       Stars ? Stars->ToString() : "none", StarsLabel);
}

double EditorPlanes::SkyOf(std::span<const float> plane) {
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
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

BalancedPlanes EditorPlanes::BalancedStackPlanes(const fs::path& path) {
    FitsImage image = FitsReader::Read(path);
    BalancedPlanes result{.Width = image.Width, .Height = image.Height};
    const std::optional<BayerLayout> named = BayerLayout::From(image.Header);
    if (image.Planes.empty() && !image.Raw.empty() && image.RawWidth > 0 && named) {
        const int width = image.RawWidth;
        const int height = static_cast<int>(image.Raw.size() / static_cast<std::size_t>(width));
        const BayerLayout::Validation checked = named->Validate(image.Raw, width, height);
        for (const FloatBuffer& plane : Debayer::Bilinear(image.Raw, width, height, checked.Layout)) {
            result.Planes.emplace_back(plane.begin(), plane.end());
        }
        result.Width = width / 2 * 2;
        result.Height = height / 2 * 2;
        result.Debayered = true;
    } else {
        result.Planes = PlanesAsRead(image);
    }
    const bool colour = result.Planes.size() == 3;
    for (std::size_t c = 0; c < result.Planes.size(); ++c) {
        result.Sky.push_back(SkyOf(result.Planes[c]));
        result.Gains.push_back(colour ? GainOf(image, GainKeywords[c]) : 1.0);
    }
    image.Release();
    const double skyGreen = colour ? result.Sky[Green] : 0.0;
    for (std::size_t c = 0; c < result.Planes.size(); ++c) {
        std::vector<float>& plane = result.Planes[c];
        const float sky = static_cast<float>(result.Sky[c]);
        const double gain = result.Gains[c];
        Rows(plane.size(), [&](std::size_t i) {
            const float value = Counts(plane[i]) ? plane[i] : sky;
            plane[i] = colour ? static_cast<float>((value - result.Sky[c]) * gain + skyGreen) : value;
        });
    }
    return result;
}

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
    PictureWithStars result{.Picture = BalancedStackPlanes(path)};
    const std::optional<fs::path> companion = CompanionStarsPath(path);
    std::error_code error;
    if (!companion || !fs::is_regular_file(*companion, error)) {
        return result;
    }
    try {
        FitsImage image = FitsReader::Read(*companion);
        std::vector<std::vector<float>> planes = PlanesAsRead(image);
        const bool fits = image.Width == result.Picture.Width && image.Height == result.Picture.Height &&
                          planes.size() == result.Picture.Planes.size();
        image.Release();
        if (!fits) {
            return result;
        }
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
