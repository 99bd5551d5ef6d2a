/*
 * Writes each file's mosaic to the stacker's RAW cache, reads it straight back and reports whether
 * the samples survived, one JSON entry per file. After the last file the cache is disposed of and
 * its folder is looked up again, so the output also shows whether the clean-up worked. Kept copies
 * are therefore made inside the loop, while the cache files still exist.
 */
#include "Commands.h"

#include "pictures/FitsReader.h"
#include "pictures/raw/RawReader.h"
#include "stacking/processor/RawCache.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// The mosaic as the cache stores it: whole numbers 0 ... 65535, NaN as 0.
bool SameAsStored(std::span<const float> original, std::span<const float> readBack) {
    // Must come first, since the loop indexes both spans by the length of the original.
    if (original.size() != readBack.size()) {
        return false;
    }
    for (std::size_t i = 0; i < original.size(); ++i) {
        const float value = original[i];
        // The test is negated so that NaN falls to 0 along with negatives; 1234.7 becomes 1234 and
        // 70000 becomes 65535.
        const float stored = !(value > 0) ? 0.0f : std::min(65535.0f, std::trunc(value));
        if (stored != readBack[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

int RunRawCache(Arguments args) {
    std::vector<std::string> files;
    std::optional<std::filesystem::path> keep;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (args[at] == "--keep") {
            if (at + 1 >= args.size()) {
                throw std::invalid_argument("hvtool raw-cache: --keep needs a folder");
            }
            keep = args[++at];
        } else {
            files.push_back(args[at]);
        }
    }
    if (files.empty()) {
        throw std::invalid_argument("usage: hvtool raw-cache FILE... [--keep DIR]");
    }
    if (keep) {
        std::filesystem::create_directories(*keep);
    }

    // Every file with a mosaic is cached, as the stacker caches its RAW frames.
    processor::RawCache cache;
    Json frames = Json::array();
    for (std::size_t index = 0; index < files.size(); ++index) {
        FitsImage picture = FitsReader::Read(files[index], {.Pooled = true});
        Json frame;
        frame["File"] = files[index];
        frame["IsRaw"] = RawReader::IsRaw(files[index]);
        const auto written = cache.Write(static_cast<int>(index), picture);
        // A picture that was not cached keeps its entry, with nulls, so Frames matches the files
        // in number and order.
        if (!written) {
            frame["CacheFile"] = nullptr;
            frame["CacheFileSize"] = nullptr;
            frame["Identical"] = nullptr;
        } else {
            processor::RawCache::ReadBack back = processor::RawCache::Read(*written, picture.Header);
            frame["CacheFile"] = written->filename().string();
            frame["CacheFileSize"] = std::filesystem::file_size(*written);
            // The width is compared too, because equal sample counts can hide a different shape: 6
            // by 4 and 4 by 6 both have 24.
            frame["Identical"] = back.Image.RawWidth == picture.RawWidth && SameAsStored(picture.Raw, back.Image.Raw);
            frame["Width"] = back.Width;
            frame["Height"] = back.Height;
            back.Image.Release();
            if (keep) {
                std::filesystem::copy_file(*written, *keep / written->filename(),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        picture.Release();
        frames.push_back(std::move(frame));
    }
    // Taken before Dispose, because the path is still needed for the check and the output.
    const std::filesystem::path folder = cache.Folder();
    cache.Dispose();

    Json result;
    result["Frames"] = std::move(frames);
    result["Folder"] = folder.string();
    result["FolderGone"] = !std::filesystem::exists(folder);
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
