/*
 * Loads a scoring model's patch settings, starting from the struct's defaults and replacing a
 * value only when its key is present. ReadBeside locates the file, ReadText brings it in under a
 * size limit, and WholeNumber holds the two integer keys to their bounds. A bad value throws, so a
 * caller gets either complete settings or an exception.
 */
#include "scoring/CnnModelSettings.h"

#include "common/ReaderErrors.h"
#include "pictures/ReadOnlyFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace halvorn {

namespace {

constexpr std::string_view FileName = "model.json";
constexpr std::int64_t LargestFile = 1 << 20;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Patches are cut whole from the frame and a frame's patches are held at once: these keep them in memory.
constexpr std::int64_t LargestPatch = 1024;
constexpr std::int64_t MostPatches = 10000;

std::string ReadText(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    if (file.Size() > LargestFile) {
        throw InvalidDataException(fmt::format("The scoring model settings {} are too large", path.string()));
    }
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    // The count ReadAt returns trims the buffer, so no zero filler reaches the parser when fewer
    // bytes arrive.
    text.resize(file.ReadAt(0, std::as_writable_bytes(std::span(text))));
    if (text.starts_with(ByteOrderMark)) {
        text.erase(0, ByteOrderMark.size());
    }
    return text;
}

// The key must be present, because at() throws for a missing one; the callers test contains()
// first. A value written as 128.0 parses as a float and is refused. The cast to int loses nothing,
// as the callers' upper bounds are at most 10000.
int WholeNumber(const nlohmann::json& settings, const char* key, std::int64_t lowest, std::int64_t highest,
                const std::filesystem::path& path) {
    const auto& value = settings.at(key);
    // A whole number too large for 64 signed bits reads as a negative one here, and is refused as well.
    if (!value.is_number_integer() || value.get<std::int64_t>() < lowest || value.get<std::int64_t>() > highest) {
        throw InvalidDataException(fmt::format("\"{}\" in the scoring model settings {} must be a whole number from "
                                               "{} to {}",
                                               key, path.string(), lowest, highest));
    }
    return static_cast<int>(value.get<std::int64_t>());
}

} // namespace

CnnModelSettings CnnModelSettings::ReadBeside(const std::filesystem::path& modelPath) {
    const auto path = modelPath.parent_path() / FileName;
    CnnModelSettings settings;
    std::error_code error;
    // This overload does not throw: a failed lookup counts as no file and gives the defaults.
    if (!std::filesystem::exists(path, error)) {
        return settings;
    }
    // With exceptions switched off, malformed or empty text gives a discarded value and ends in
    // the same error as a JSON array.
    const auto json = nlohmann::json::parse(ReadText(path), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw InvalidDataException(fmt::format("The scoring model settings {} are not a JSON object", path.string()));
    }
    if (json.contains("patch_size")) {
        settings.PatchSize = WholeNumber(json, "patch_size", 1, LargestPatch, path);
    }
    if (json.contains("max_patches")) {
        settings.MaxPatches = WholeNumber(json, "max_patches", 1, MostPatches, path);
    }
    if (json.contains("bad_patch_threshold")) {
        const auto& value = json.at("bad_patch_threshold");
        // Whole numbers pass too: 1 is read as 1.0, which no share of bad patches can exceed.
        if (!value.is_number()) {
            throw InvalidDataException(fmt::format(
                "\"bad_patch_threshold\" in the scoring model settings {} must be a number", path.string()));
        }
        settings.BadPatchThreshold = value.get<double>();
    }
    return settings;
}

std::string CnnModelSettings::ToString() const {
    return fmt::format("CnnModelSettings(PatchSize={} MaxPatches={} BadPatchThreshold={})", PatchSize, MaxPatches,
                       BadPatchThreshold);
}

} // namespace halvorn
