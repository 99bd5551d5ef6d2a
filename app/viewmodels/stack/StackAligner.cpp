/*
 * Finds how a stack must be moved and turned to lie on an anchor stack, and words the result.
 * Stars are measured in both pictures and registered, and AlignmentOf turns the outcome into a
 * note and, where needed, a transform. Two stores spare repeated work: star lists by file version,
 * and finished alignments by pair of versions. The lock guards the list of alignments and is not
 * held while files are read or measured.
 */
#include "viewmodels/stack/StackAligner.h"

#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "stacking/StackAlign.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackStatsPanel.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn::app {
namespace {

// Star lists of a few dozen stacks are small; the files they come from are not read twice for one pair.
constexpr std::size_t KeptStarLists = 64;

// Rounds before formatting so that the shortest form drops trailing zeros: 5.04 to one decimal
// reads "5", not "5.0".
QString Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return QLocale().toString(std::round(value * scale) / scale, 'f', QLocale::FloatingPointShortest);
}

} // namespace

StackAligner::StackAligner() : m_stars(KeptStarLists) {}

// Has three outcomes, and only a real shift or turn sets Aligned. A failed registration and an
// identity both leave it unset, so the note alone tells them apart.
StackAlignment StackAligner::AlignmentOf(const std::optional<SimilarityTransform>& transform, int anchorSet) {
    const QString noun = StackFrameSets::Noun(anchorSet);
    if (!transform) {
        return {.Note = QStringLiteral("Could not be lined up with the ") + noun +
                        " stack (too few matching stars): shown as made, so it may be shifted."};
    }
    if (StackAlign::IsIdentity(*transform)) {
        return {.Note = QStringLiteral("Lines up with the ") + noun + " stack."};
    }
    // The length of the translation and the angle of the complex factor: Br 3 and Bi 4 give 5 px,
    // Ar 1 and Ai 0.01 give about 0.57°.
    const double shiftPx = std::hypot(transform->Br, transform->Bi);
    const double turnDeg = std::atan2(transform->Ai, transform->Ar) * 180 / std::numbers::pi;
    return {.Note = QStringLiteral("Lined up with the ") + noun + " stack (moved " + Rounded(shiftPx, 1) +
                    " px, turned " + Rounded(turnDeg, 2) + "°).",
            .Aligned = true,
            .Transform = *transform};
}

StackAlignment StackAligner::AlignOf(const StackEntry& stack, const std::optional<StackEntry>& anchor,
                                     const FitsImage* read) {
    // Without an anchor, or when the stack is the anchor itself, there is nothing to compare and
    // the result has no note.
    if (!anchor || anchor->Key == stack.Key) {
        return {};
    }
    // The key has a direction: A onto B and B onto A are separate entries.
    const std::string version = StackStatsPanel::FileVersion(stack) + "->" + StackStatsPanel::FileVersion(*anchor);
    {
        const std::lock_guard lock(m_lock);
        const auto kept = std::ranges::find_if(m_kept, [&](const auto& held) { return held.first == version; });
        if (kept != m_kept.end()) {
            // Copied before the erase, which invalidates the iterator, then put at the back. The
            // front is thus the entry unused for longest, the one dropped first.
            auto held = *kept;
            m_kept.erase(kept);
            m_kept.push_back(held);
            return held.second;
        }
    }
    // Measures only when the star cache asks for it. A picture the caller has already read is used
    // directly; otherwise the file is read.
    const auto starsOf = [this](const StackEntry& entry, const FitsImage* image) {
        return m_stars.Get(StackStatsPanel::FileVersion(entry), [&] {
            const auto measure = [&](const FitsImage& picture) {
                FrameResult measured = FrameAnalyzer::Analyze(picture, entry.Path);
                return StarCache::Entry{
                    .Stars = std::move(measured.Stars), .Width = picture.Width, .Height = picture.Height};
            };
            return image != nullptr ? measure(*image) : measure(FitsReader::Read(entry.Path));
        });
    };
    const auto anchorStars = starsOf(*anchor, nullptr);
    const auto stackStars = starsOf(stack, read);
    const auto registered = StackAlign::Register(anchorStars->Stars, stackStars->Stars, FewestMatches);
    StackAlignment alignment =
        AlignmentOf(registered ? std::optional(registered->Transform) : std::nullopt, StackFrameSets::SetOfKey(anchor->Key));
    const std::lock_guard lock(m_lock);
    // Another call may have stored the same pair while the lock was free, so it is looked for
    // again to avoid a duplicate. Failed registrations are kept too and are not tried again while
    // they stay in the list.
    if (std::ranges::none_of(m_kept, [&](const auto& held) { return held.first == version; })) {
        m_kept.emplace_back(version, alignment);
        while (m_kept.size() > KeptAlignments) {
            m_kept.pop_front();
        }
    }
    return alignment;
}

} // namespace halvorn::app
