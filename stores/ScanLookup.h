#pragma once

#include "workflow/FrameScan.h"
#include "workflow/ScanRecords.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

class ScanCache;

// The scan database's answer to the frame scan for a frame file as it is now: its stored record (with `measured`
// a complete measurement, without it a stored header too; with `scoredBy` only a record scored by that model, so
// that a scan with the frame-scoring network reads again the frames stored without its score), else how to store
// the frame's record, with its score when it carries one, under the file's state taken before its pixels are read.
// A file whose state cannot be taken is read and not stored.
FrameScan::Lookup LookUpForScan(ScanCache& cache, const std::filesystem::path& path, bool measured,
                                const std::optional<std::string>& scoredBy = std::nullopt);

// LookUpForScan of every file, the answers in the order of the files: the stored ones are read together
// (ScanCache::TryGetMany), much sooner than one by one when most frames were scanned before.
std::vector<FrameScan::Lookup> LookUpAllForScan(ScanCache& cache, const std::vector<std::filesystem::path>& paths,
                                                bool measured,
                                                const std::optional<std::string>& scoredBy = std::nullopt);

// Stores a record taken from the database again once it changed (a new plate), under the file's state now and
// with its score when it has one; a file gone meanwhile is not stored. Throws as ScanCache::Put does.
void StoreAgain(ScanCache& cache, const FrameResult& record);

// Solves the frames the open star database has not tried (PlateSolving::SolveMissing) and stores again, when a
// database is given, each that got a new plate; one flag a frame, set for those. A stop ends the solving, the
// frames finished keeping their plates; a database that refuses writes ends only the storing.
std::vector<char> SolveAndStoreAgain(std::span<FrameResult> frames, const PlateSolving& solving, ScanCache* cache,
                                     std::stop_token stop, const std::function<void(int)>& progress = {});

// The scan database as the engine's folder scan reaches it: the look-ups above (of records scored by `scoredBy`
// when the scan scores with that model), flushing and forgetting the frames whose files are gone. The cache must
// outlive it.
class ScanCacheRecords final : public ScanRecords {
public:
    explicit ScanCacheRecords(ScanCache& cache, std::optional<std::string> scoredBy = std::nullopt)
        : m_cache(cache), m_scoredBy(std::move(scoredBy)) {}

    void Flush() override;
    int ForgetMissingUnder(const std::vector<std::string>& folders, bool subfolders,
                           const std::set<std::string>& listed) override;
    FrameScan::Lookup LookUp(const std::filesystem::path& file, bool measured) override;
    std::vector<FrameScan::Lookup> LookUpAll(const std::vector<std::filesystem::path>& files, bool measured) override;

private:
    ScanCache& m_cache;
    std::optional<std::string> m_scoredBy;
};

} // namespace halvorn::app
