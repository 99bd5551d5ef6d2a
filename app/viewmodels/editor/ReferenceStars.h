#pragma once

#include "edit/EditLayer.h"
#include "measure/Star.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace halvorn::app {

// This picture's stars, which another picture's stars are lined up on: found when an operation first needs them
// and kept for the layer they were found on, so that a crop or a turn, which puts them in another frame, makes
// the next operation find them again. Any thread.
class ReferenceStars {
public:
    // The stars of the layer, found now unless they were found on it before.
    std::shared_ptr<const std::vector<Star>> For(const EditLayer& layer);
    // How many stars were found last, none before the first search.
    std::optional<int> Count() const;

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_layerId = 0;
    std::shared_ptr<const std::vector<Star>> m_stars;
};

} // namespace halvorn::app
