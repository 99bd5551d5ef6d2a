#pragma once

#include "registration/SimilarityTransform.h"
#include "stores/StackStore.h"
#include "viewmodels/common/StarCache.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace halvorn {
struct FitsImage;
}

namespace halvorn::app {

// How a stack lies on its anchor (the session's stack of a lower frame set): the note the window shows, and the
// transform from the stack's pixels onto the anchor's when one must be applied.
struct StackAlignment {
    QString Note{};
    bool Aligned = false;
    SimilarityTransform Transform = SimilarityTransform::Identity(); // meaningful only when Aligned

    bool operator==(const StackAlignment&) const = default;
};

// Lines stored stacks up with an anchor so the frame sets of one session flip through without the picture jumping.
// Results are kept per pair of file versions (a stack made again is lined up afresh), the stars of each file too;
// both bounded, least recently used out. Safe to call from any thread; it reads the files it needs.
class StackAligner {
public:
    static constexpr std::size_t KeptAlignments = 256;
    static constexpr int FewestMatches = 12;

    StackAligner();

    // Empty note and no transform without an anchor or when the anchor is the stack itself. `read` is the stack's
    // file when the caller has it in memory already (none: read here). Reading errors of either file reach the
    // caller and are not kept.
    StackAlignment AlignOf(const StackEntry& stack, const std::optional<StackEntry>& anchor,
                           const FitsImage* read = nullptr);

    // The note of a registration onto the anchor of frame set `anchorSet`, from the transform found (none: too
    // few matching stars).
    static StackAlignment AlignmentOf(const std::optional<SimilarityTransform>& transform, int anchorSet);

private:
    StarCache m_stars;
    std::mutex m_lock;
    std::deque<std::pair<std::string, StackAlignment>> m_kept; // least recently used first
};

} // namespace halvorn::app
