#pragma once

#include "stores/StackStore.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/records/ChosenMasters.h"
#include "viewmodels/records/StackSwitches.h"

#include "workflow/ColourStackPlan.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <string>

namespace halvorn {
class GpuHandOff;
struct NumberCulture;
} // namespace halvorn

namespace halvorn::app {

class PanelState;
class SessionGroup;
class StackEntries;

// The stack of one filter of a target, asked for by a workflow step or a mosaic panel while it runs: the stored one
// when it fits, else planned as a colour picture's channel is, made on a thread of its own and stored. One at a
// time, and never while the window stacks or scans. UI thread.
class FilterStacks {
public:
    struct Needs {
        AsyncRunner& Runner;
        StackEntries& Entries;
        const NumberCulture& Culture;
        // Whether the window stacks, makes a colour picture or scans; the filter stacks publish their own run.
        PanelState& State;
        StackSwitches Switches;
        // A stack started or ended being made.
        std::function<void()> MakingChanged;
        // A stack was stored: the lists of stored stacks follow.
        std::function<void()> Stored;
    };

    // One stack asked for.
    struct Ask {
        SessionGroup* Session = nullptr; // the session to stack (all its nights joined when there are several)
        std::string Name{};              // its filter, else its label
        int NightCount = 1;
        char Letter = 0;
        int Set = 0; // the remembered workflow frame set: 0 good frames, 1 with the rejected ones
        int Cap = 0; // 0 or 1: no cap
        // Letters to stack anew even when stored; the letter leaves it once its new stack is stored. May be none.
        std::shared_ptr<std::set<char>> StackAgain{};
        std::function<void(const QString&)> Report{};
        std::stop_token Token{};
        // The masters the user fixed for this stack; the kinds left out are the plan's own.
        std::optional<ChosenMasters> Masters{};
    };

    struct Ensured {
        StackEntry Entry{};
        bool Made = false; // stacked in this call, not found stored
        int Reference = 0;
    };

    explicit FilterStacks(Needs needs);
    ~FilterStacks();
    FilterStacks(const FilterStacks&) = delete;
    FilterStacks& operator=(const FilterStacks&) = delete;

    // The stack, found or made; `done` gets it, the user's message of why not ("The main window is busy: try again
    // when it has finished."), or the cancellation. `done` may run before Ensure returns.
    void Ensure(Ask ask, std::function<void(Outcome<Ensured>)> done);
    bool IsMaking() const { return m_making; }
    double Progress() const { return m_progress; }
    // Stops a stack being made; the runner joins it on shutdown.
    void Shutdown();

    // "Stack of 20 good frames · for a workflow", with the set words and nights as a colour picture's stacks.
    static QString Caption(int frames, bool capped, int set, int nightCount);
    // The bar of a report: done of total, halved when outliers are rejected (two passes).
    static double ProgressOf(int done, int total, bool rejectOutliers);

private:
    void SetMaking(bool on);

    Needs m_needs;
    bool m_making = false;
    double m_progress = 0;
    std::unique_ptr<std::stop_source> m_cancel;
};

} // namespace halvorn::app
