#include "stores/ScanLookup.h"

#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"

#include <utility>

namespace halvorn::app {

FrameScan::Lookup LookUpForScan(ScanCache& cache, const std::filesystem::path& path) {
    const auto identity = FileIdentity::Of(path);
    if (!identity) {
        return {};
    }
    if (auto stored = cache.TryGet(path.string(), true, false)) {
        return {.Stored = std::move(stored), .Store = {}};
    }
    return {.Stored = std::nullopt,
            .Store = [&cache, identity = *identity](const FrameResult& record) { cache.Put(record, false, identity); }};
}

} // namespace halvorn::app
