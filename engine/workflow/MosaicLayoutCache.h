#pragma once

#include "mosaic/MosaicLayout.h"
#include "mosaic/MosaicOptions.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace halvorn {

struct NumberCulture;

// The canvases stitched by one workflow window, by projection, scale and size: the first mosaic of a filter fixes
// the canvas that the other filters' mosaics are warped onto, so that they line up for colour combination. Shared
// by requests that may overlap; the lock is held only to look up and to insert, never while stitching.
class MosaicLayoutCache {
public:
    // "GnomonicTan|1.00|12000": the projection's name, the scale with two decimals in the culture, the largest side.
    static std::string KeyOf(const MosaicOptions& options, const NumberCulture& culture);

    // The canvas cached under the key, or none.
    std::shared_ptr<MosaicLayout> Find(const std::string& key) const;
    // Caches the canvas unless one is cached under the key already (the first stays); gives the one cached.
    std::shared_ptr<MosaicLayout> Add(const std::string& key, std::shared_ptr<MosaicLayout> layout);

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<MosaicLayout>> m_layouts;
};

} // namespace halvorn
