/*
 * Keeps stitched canvases in a map guarded by one mutex, under a text key made from the mosaic
 * options; returned shared pointers stay valid after the lock is released.
 */
#include "workflow/MosaicLayoutCache.h"

#include "common/NumberCulture.h"

namespace halvorn {

// The scale counts to two decimals only, so 1.001 and 1.004 share a canvas.
std::string MosaicLayoutCache::KeyOf(const MosaicOptions& options, const NumberCulture& culture) {
    return std::string(MosaicProjectionName(options.Projection)) + "|" + culture.Format(options.ScaleFactor, "0.00") +
           "|" + std::to_string(options.MaxOutputDimension);
}

std::shared_ptr<MosaicLayout> MosaicLayoutCache::Find(const std::string& key) const {
    const std::lock_guard guard(m_lock);
    const auto found = m_layouts.find(key);
    return found == m_layouts.end() ? nullptr : found->second;
}

std::shared_ptr<MosaicLayout> MosaicLayoutCache::Add(const std::string& key, std::shared_ptr<MosaicLayout> layout) {
    const std::lock_guard guard(m_lock);
    // An empty pointer is never stored; the caller gets whatever is cached.
    if (!layout) {
        const auto found = m_layouts.find(key);
        return found == m_layouts.end() ? nullptr : found->second;
    }
    return m_layouts.try_emplace(key, std::move(layout)).first->second;
}

} // namespace halvorn
