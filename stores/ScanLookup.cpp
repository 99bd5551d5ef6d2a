/*
 * Turns what the cache knows of a frame file into the look-up a scan acts on: a stored record, a
 * callback that stores a new one, or neither. The callback carries the file's identity from here
 * to ScanCache::Put, so a file that changes while it is read gets no row. One file and a batch get
 * the same kinds of answer, and ScanCacheRecords passes its calls on with its own model name.
 */
#include "stores/ScanLookup.h"

#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"

#include <string>
#include <utility>

namespace halvorn::app {

namespace {

// How to store the frame's record under the file's state taken before its pixels are read.
FrameScan::Lookup ToStore(ScanCache& cache, const FileIdentity& identity) {
    // The identity is captured by value because the callback outlives this call; the cache is
    // captured by reference and must still exist when Store runs.
    return {.Stored = std::nullopt,
            .Store = [&cache, identity](const FrameResult& record) {
                // A record counts as scored when it names a model, whatever the scan asked for.
                cache.Put(record, record.CnnModel.has_value(), identity);
            }};
}

} // namespace

FrameScan::Lookup LookUpForScan(ScanCache& cache, const std::filesystem::path& path, bool measured,
                                const std::optional<std::string>& scoredBy) {
    const auto identity = FileIdentity::Of(path);
    if (!identity) {
        return {};
    }
    // `scoredBy` serves twice: being set demands a score, and its value names the model. Unset, an
    // unscored row is a hit too.
    if (auto stored = cache.TryGet(path.string(), measured, scoredBy.has_value(), scoredBy)) {
        return {.Stored = std::move(stored), .Store = {}};
    }
    return ToStore(cache, *identity);
}

std::vector<FrameScan::Lookup> LookUpAllForScan(ScanCache& cache, const std::vector<std::filesystem::path>& paths,
                                                bool measured, const std::optional<std::string>& scoredBy) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const auto& path : paths) {
        texts.push_back(path.string());
    }
    auto stored = cache.TryGetMany(texts, measured, scoredBy.has_value(), scoredBy);
    std::vector<FrameScan::Lookup> lookups;
    lookups.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Index i pairs a path with its answer, since TryGetMany keeps the order of the paths. The
        // identity is taken for misses alone.
        if (stored[i]) {
            lookups.push_back({.Stored = std::move(stored[i]), .Store = {}});
        } else if (const auto identity = FileIdentity::Of(paths[i])) {
            lookups.push_back(ToStore(cache, *identity));
        } else {
            lookups.emplace_back(); // measured and not stored
        }
    }
    return lookups;
}

void ScanCacheRecords::Flush() {
    m_cache.Flush();
}

int ScanCacheRecords::ForgetMissingUnder(const std::vector<std::string>& folders, bool subfolders,
                                         const std::set<std::string>& listed) {
    return m_cache.ForgetMissingUnder(folders, subfolders, listed);
}

FrameScan::Lookup ScanCacheRecords::LookUp(const std::filesystem::path& file, bool measured) {
    return LookUpForScan(m_cache, file, measured, m_scoredBy);
}

std::vector<FrameScan::Lookup> ScanCacheRecords::LookUpAll(const std::vector<std::filesystem::path>& files,
                                                           bool measured) {
    return LookUpAllForScan(m_cache, files, measured, m_scoredBy);
}

} // namespace halvorn::app
