#pragma once

#include "workflow/FrameScan.h"
#include "workflow/ScanRecords.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
