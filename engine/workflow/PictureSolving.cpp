/*
 * Forwards the picture processes' solving calls to the plate-solving service and adds no logic of
 * its own. Availability and solving go through the held instance, while star extraction calls a
 * static function and needs no instance state.
 */
#include "workflow/PictureSolving.h"

#include "workflow/PlateSolving.h"

namespace halvorn {

bool PictureSolving::IsAvailable() const {
    return m_solving.IsAvailable();
}

std::optional<PlateSolution> PictureSolving::SolvePicture(const std::vector<std::span<const float>>& planes,
                                                          int width, int height) const {
    return m_solving.SolvePicture(planes, width, height);
}

std::vector<Star> PictureSolving::ExtractIsolatedStars(const std::vector<std::span<const float>>& planes, int width,
                                                       int height, int largestCount) const {
    return PlateSolving::ExtractIsolatedStars(planes, width, height, largestCount);
}

} // namespace halvorn
