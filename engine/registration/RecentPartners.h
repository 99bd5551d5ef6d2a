#pragma once

#include "registration/RegistrationResult.h"
#include "registration/SimilarityTransform.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace halvorn {

// How both stackers register a frame: onto the reference's stars first; a frame that has drifted off the
// reference's field may still match one of the frames registered last, and then that step chained with the
// partner's own transform is refined against the reference's stars. The partners are the last four frames laid onto
// the reference, newest first. `Star` is the stacker's own star record.
template <typename Star> class RecentPartners {
public:
    static constexpr std::size_t Most = 4;

    // A frame laid onto the reference by `transform`; the oldest partner beyond Most is dropped.
    void Add(std::vector<Star> stars, const SimilarityTransform& transform) {
        m_partners.emplace_front(std::move(stars), transform);
        if (m_partners.size() > Most) {
            m_partners.pop_back();
        }
    }

    // The first registration that holds: `direct()` onto the reference, else for each partner in turn
    // `ontoPartner(stars)` onto the partner's stars and `refine(start)` from the chained start; none when all fail.
    template <typename Direct, typename OntoPartner, typename Refine>
    std::optional<RegistrationResult> Register(const Direct& direct, const OntoPartner& ontoPartner,
                                               const Refine& refine) const {
        if (std::optional<RegistrationResult> found = direct()) {
            return found;
        }
        for (const auto& [stars, transform] : m_partners) {
            const std::optional<RegistrationResult> step = ontoPartner(stars);
            if (!step) {
                continue;
            }
            if (std::optional<RegistrationResult> refined = refine(step->Transform.Then(transform))) {
                return refined;
            }
        }
        return std::nullopt;
    }

private:
    std::deque<std::pair<std::vector<Star>, SimilarityTransform>> m_partners;
};

} // namespace halvorn
