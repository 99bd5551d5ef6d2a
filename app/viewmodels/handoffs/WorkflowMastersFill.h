#pragma once

#include "stores/LightProfile.h"
#include "viewmodels/masters/MasterKindLists.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class MasterLibrary;
class NightMastersStore;
class WorkflowMastersRow;

// A masters dialog row's four lists, made in three steps so that the library's reads can run off the UI thread:
// what the row's frames say (taken on the UI thread), the lists the library and the nights' store give for it
// (read on any thread) and their hand-over to the row (UI thread), which keeps each explicit choice still offered.
class WorkflowMastersFill {
public:
    // A night of the row's frames: its session's key ("" for frames without one) and its first frame's lights.
    struct Night {
        std::string Key{};
        LightProfile Profile{};
    };
    // What a row's lists are read from.
    struct Ask {
        LightProfile Profile{};               // the row's first frame's
        std::vector<Night> Nights{};          // in the order the frames meet them
        std::vector<std::size_t> FrameNights{}; // each frame's night, by its place in Nights
    };
    // The lists of the four kinds, in AllMasterKinds' order: automatic, "None", the library's masters that fit.
    using Lists = std::array<std::vector<MasterOption>, 4>;

    // None for a row without frames: its lists stay as they are.
    static std::optional<Ask> AskOf(const WorkflowMastersRow& row);
    // Without a library (or with one that cannot be read) only the automatic entry and "None"; `store` may be
    // none. Any thread.
    static Lists Read(const Ask& ask, const MasterLibrary* library, NightMastersStore* store);
    // Replaces the row's lists, keeping each explicit choice whose file is still offered, else going back to
    // automatic.
    static void Apply(WorkflowMastersRow& row, Lists lists);
};

} // namespace halvorn::app
