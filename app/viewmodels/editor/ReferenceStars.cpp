#include "viewmodels/editor/ReferenceStars.h"

#include "process/PictureAlign.h"
#include "viewmodels/editor/EngineHandOver.h"

namespace halvorn::app {

std::shared_ptr<const std::vector<Star>> ReferenceStars::For(const EditLayer& layer) {
    {
        const std::scoped_lock lock(m_mutex);
        if (m_stars && m_layerId == layer.Id()) {
            return m_stars;
        }
    }
    // Found outside the lock: the search takes a while and the count may be read meanwhile.
    auto stars = std::make_shared<const std::vector<Star>>(
        PictureAlign::FindStars(SpansOf(layer.Planes()), layer.Width(), layer.Height()));
    const std::scoped_lock lock(m_mutex);
    m_layerId = layer.Id();
    m_stars = stars;
    return stars;
}

std::optional<int> ReferenceStars::Count() const {
    const std::scoped_lock lock(m_mutex);
    if (!m_stars) {
        return std::nullopt;
    }
    return static_cast<int>(m_stars->size());
}

} // namespace halvorn::app
