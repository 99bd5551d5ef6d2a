#include "stores/ScanLookup.h"

#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"

#include "workflow/PlateSolving.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace halvorn::app {

namespace {

// How to store the frame's record under the file's state taken before its pixels are read.
FrameScan::Lookup ToStore(ScanCache& cache, const FileIdentity& identity) {
    return {.Stored = std::nullopt,
            .Store = [&cache, identity](const FrameResult& record) {
                cache.Put(record, record.CnnModel.has_value(), identity);
            }};
}

// A stored record comes with the way to store it again, for a scan that gives it a new plate; the file's state is
// taken then, so a file changed meanwhile is not stored under its old record.
FrameScan::Lookup Found(ScanCache& cache, FrameResult stored) {
    return {.Stored = std::move(stored), .Store = [&cache](const FrameResult& record) { StoreAgain(cache, record); }};
}

} // namespace

void StoreAgain(ScanCache& cache, const FrameResult& record) {
    if (const auto identity = FileIdentity::Of(record.Path)) {
        cache.Put(record, record.CnnModel.has_value(), *identity);
    }
}

std::vector<char> SolveAndStoreAgain(std::span<FrameResult> frames, const PlateSolving& solving, ScanCache* cache,
                                     std::stop_token stop, const std::function<void(int)>& progress) {
    std::vector<std::optional<std::string>> before;
    before.reserve(frames.size());
    for (const FrameResult& frame : frames) {
        before.push_back(frame.PlateVersion);
    }
    try {
        solving.SolveMissing(frames, std::move(stop), progress);
    } catch (const SolvingCancelled&) {
        // The frames finished so far keep their plates.
    }
    std::vector<char> solved(frames.size(), 0);
    bool storing = cache != nullptr;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].PlateVersion == before[i]) {
            continue;
        }
        solved[i] = 1;
        try {
            if (storing) {
                StoreAgain(*cache, frames[i]);
            }
        } catch (const std::runtime_error&) {
            // A database that refuses writes costs the next scan a solve, never these plates.
            storing = false;
        }
    }
    return solved;
}

FrameScan::Lookup LookUpForScan(ScanCache& cache, const std::filesystem::path& path, bool measured,
                                const std::optional<std::string>& scoredBy) {
    const auto identity = FileIdentity::Of(path);
    if (!identity) {
        return {};
    }
    if (auto stored = cache.TryGet(path.string(), measured, scoredBy.has_value(), scoredBy)) {
        return Found(cache, std::move(*stored));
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
        if (stored[i]) {
            lookups.push_back(Found(cache, std::move(*stored[i])));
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
