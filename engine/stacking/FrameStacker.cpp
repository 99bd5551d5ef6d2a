#include "stacking/FrameStacker.h"

#include "common/AsciiCase.h"
#include "common/InvariantNumber.h"
#include "pictures/FitsReader.h"
#include "pictures/HeaderCard.h"
#include "pictures/raw/RawReader.h"
#include "stacking/gpu/GpuHandOff.h"
#include "stacking/processor/ProcessorStack.h"
#include "stacking/processor/RawCache.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackResult.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace halvorn {

namespace {

constexpr std::array<std::string_view, 3> GpuExtensions{".fits", ".fit", ".fts"};

// A number card of a primary header: the integer value of the first card with that keyword before any extension.
std::optional<long long> CardNumber(const std::vector<HeaderCard>& cards, std::string_view keyword) {
    for (const HeaderCard& card : cards) {
        if (card.Keyword.empty() && !card.Value.empty()) {
            break;
        }
        if (card.Keyword == keyword) {
            const auto value = ParseInvariantDouble(card.Value);
            if (!value || *value != std::floor(*value)) {
                return std::nullopt;
            }
            return static_cast<long long>(*value);
        }
    }
    return std::nullopt;
}

// The graphics-card stacker reads the pixels of a primary 2-D image of 16-bit integers or 32-bit floats itself.
bool GpuReadsFrame(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string extension = ToAsciiLower(file.extension().string());
    if (RawReader::IsRaw(file) || std::ranges::find(GpuExtensions, extension) == GpuExtensions.end()) {
        return false;
    }
    std::vector<HeaderCard> cards = FitsReader::ReadCards(file);
    // Only the primary header counts: cards after the extension separator belong to an extension.
    const auto separator = std::ranges::find_if(
        cards, [](const HeaderCard& card) { return card.Keyword.empty() && card.Comment == "image extension"; });
    cards.erase(separator, cards.end());
    const auto bitpix = CardNumber(cards, "BITPIX");
    const auto axes = CardNumber(cards, "NAXIS");
    const auto width = CardNumber(cards, "NAXIS1");
    const auto height = CardNumber(cards, "NAXIS2");
    if (!bitpix || (*bitpix != 16 && *bitpix != -32) || !axes || *axes < 2 || !width || !height || *width <= 0 ||
        *height <= 0) {
        return false;
    }
    for (long long axis = 3; axis <= *axes; ++axis) {
        const auto length = CardNumber(cards, "NAXIS" + std::to_string(axis));
        if (!length || *length > 1) {
            return false;
        }
    }
    return (*width * *height) % 2 == 0;
}

} // namespace

bool FrameStacker::CanStackOnGpu(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return false;
    }
    try {
        return std::ranges::all_of(paths, GpuReadsFrame);
    } catch (const std::exception&) {
        // A header that cannot be read or judged is doubt enough: the processor stacks the set instead.
        return false;
    }
}

StackResult FrameStacker::Stack(const std::vector<std::string>& paths, const StackSetup& setup, std::stop_token stop) {
    const auto onProcessor = [&] {
        // The cache removes its folder when it goes, however the stack ends.
        const std::unique_ptr<processor::RawCache> cache = processor::RawCache::For(paths);
        return processor::Combine(paths, setup, stop, cache.get());
    };
    if (!setup.Options.UseGpu) {
        return onProcessor();
    }
    std::optional<std::string> refusal;
    if (setup.Gpu == nullptr) {
        refusal = "no graphics card was given to the stack";
    } else if (!setup.Gpu->HasHardwareGpu()) {
        refusal = setup.Gpu->Refusal();
    } else if (!CanStackOnGpu(paths)) {
        refusal = "a frame is not a FITS file the graphics card reads";
    } else {
        return StackOnGpu(paths, setup, stop, onProcessor);
    }
    StackResult result = onProcessor();
    result.GpuRefusal = std::move(refusal);
    return result;
}

} // namespace halvorn
