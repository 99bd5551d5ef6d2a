/*
 * Frames are first reduced to distinct nights plus one index per frame, so Read needs neither the
 * row nor its frames and looks up each night once. Read then spreads the nights' masters back over
 * the frames through those indexes and adds the library's candidates for each kind. Apply matches
 * the old choice to the new list by path, since its position may have shifted between two reads.
 */
#include "viewmodels/handoffs/WorkflowMastersFill.h"

#include "stores/MasterLibrary.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/handoffs/WorkflowMastersRow.h"
#include "viewmodels/masters/NightMasters.h"
#include "viewmodels/records/SessionGroup.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

// The least score of a flat whose exposure the dark flats are matched to.
constexpr int TrustedFlatScore = 50;

} // namespace

std::optional<WorkflowMastersFill::Ask> WorkflowMastersFill::AskOf(const WorkflowMastersRow& row) {
    const std::vector<FrameRow*>& frames = row.Frames();
    if (frames.empty()) {
        return std::nullopt;
    }
    Ask ask{.Profile = LightProfile::From(frames.front()->Result())};
    // Runs parallel to ask.Nights, so a place in one is the place in the other. Sessions are
    // compared by pointer, and null counts as a session of its own: frames with sessions A, B, A
    // give two nights and FrameNights 0, 1, 0.
    std::vector<const SessionGroup*> sessions;
    for (const FrameRow* frame : frames) {
        const SessionGroup* session = frame->Session();
        auto at = std::ranges::find(sessions, session);
        if (at == sessions.end()) {
            sessions.push_back(session);
            ask.Nights.push_back({.Key = session != nullptr ? session->Key().toStdString() : std::string(),
                                  .Profile = LightProfile::From(frame->Result())});
            // push_back may have moved the elements, so the iterator is taken anew before the
            // index is worked out from it.
            at = sessions.end() - 1;
        }
        ask.FrameNights.push_back(static_cast<std::size_t>(at - sessions.begin()));
    }
    return ask;
}

WorkflowMastersFill::Lists WorkflowMastersFill::Read(const Ask& ask, const MasterLibrary* library,
                                                    NightMastersStore* store) {
    std::vector<MasterSet> nightSets;
    std::optional<double> flatExposure;
    if (library != nullptr) {
        const NightMasters nights(*library, store);
        try {
            // Filled aside and moved over once every night is read: if one throws, nightSets stays
            // empty instead of being shorter than ask.Nights, which the indexes below rely on.
            std::vector<MasterSet> sets;
            for (const Night& night : ask.Nights) {
                sets.push_back(nights.NightSet(night.Key, night.Profile, ask.Profile.Exposure));
            }
            nightSets = std::move(sets);
            // Takes the first flat scoring 50 or more in the order the library returns them; with
            // none, the dark flats are asked for without an exposure.
            for (const MasterMatch& match : library->Candidates(MasterKind::Flat, ask.Profile, std::nullopt)) {
                if (match.Score >= TrustedFlatScore) {
                    flatExposure = match.Master.Exposure;
                    break;
                }
            }
        } catch (const std::runtime_error&) {
            // An unreadable library offers only the automatic choice and "None", as without one.
            library = nullptr;
        }
    }
    Lists lists;
    for (std::size_t k = 0; k < AllMasterKinds.size(); ++k) {
        const MasterKind kind = AllMasterKinds[k];
        // Each frame's night's master of the kind, as the automatic entry counts them.
        std::vector<std::optional<std::string>> nightly;
        if (!nightSets.empty()) {
            for (const std::size_t night : ask.FrameNights) {
                nightly.push_back(nightSets[night].Of(kind));
            }
        }
        std::vector<MasterOption> options{
            MasterOption{.Display = WorkflowMastersRow::AutomaticText(nightly), .Automatic = true},
            MasterOption::None()};
        if (library != nullptr) {
            // Caught per kind, so a failed read for one kind does not end the loop for the others.
            try {
                for (const MasterMatch& match : library->Candidates(
                         kind, ask.Profile, kind == MasterKind::DarkFlat ? flatExposure : std::nullopt)) {
                    if (match.FilterMatches) {
                        options.push_back({.Path = match.Master.Path, .Display = QString::fromStdString(match.Display())});
                    }
                }
            } catch (const std::runtime_error&) {
                // The library could not be read this time: the list keeps the two fixed entries.
            }
        }
        lists[k] = std::move(options);
    }
    return lists;
}

void WorkflowMastersFill::Apply(WorkflowMastersRow& row, Lists lists) {
    for (std::size_t k = 0; k < AllMasterKinds.size(); ++k) {
        const MasterKind kind = AllMasterKinds[k];
        std::vector<MasterOption>& options = lists[k];
        int selected = 0;
        if (const std::optional<MasterOption> choice = row.Choice(kind); choice && !choice->Automatic) {
            // The automatic entry is built without a path too, so without the Automatic test a
            // chosen "None" could match it at index 0 and turn into automatic.
            const auto same = std::ranges::find_if(options, [&](const MasterOption& option) {
                return !option.Automatic && option.Path == choice->Path;
            });
            selected = same == options.end() ? 0 : static_cast<int>(same - options.begin());
        }
        row.SetOptions(kind, std::move(options), selected);
    }
}

} // namespace halvorn::app
