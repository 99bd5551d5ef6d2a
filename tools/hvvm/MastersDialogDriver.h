#pragma once

#include "Session.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {
class WorkflowMastersDialog;
class WorkflowMastersRow;
} // namespace halvorn::app

namespace halvorn::hvvm {

// The edits of "Masters for the stacks" as the command line names them, for every command that drives the dialog.
inline constexpr std::string_view MastersEditsUsage =
    "[--frame-set ROLE N] [--type ROLE N] [--pick ROLE KIND PATH|none|auto] [--add-files F...] [--find DIR] "
    "[--per-night ROLE [--night-pick KEY KIND PATH|none|auto] [--night-copy KEY] [--night-find KEY DIR]]";

// Which stacks the commands ask about: the target, "stack again", the mosaic's panels; the flags they leave.
struct StacksAsked {
    std::optional<std::string> Target{};
    bool StackAgain = false;
    std::vector<std::string> Panels{};
};

// Reads a target flag at i (--target T, --restack, --panels T...), moving past its values; false for another flag.
bool ReadTargetFlag(const Arguments& args, std::size_t& i, StacksAsked& asked);

// Waits until the scan and `idle` are both at rest (at most 30 minutes), then lets the queued work run.
void WaitForMastersIdle(Session& session, const std::function<bool()>& idle);

// Reads the dialog edit at args[i] with its values, moving i past them; none for another flag or missing values.
std::optional<Arguments> ReadMastersEdit(const Arguments& args, std::size_t& i);

// A stack row of the dialog as the commands print it.
Json MastersRowJson(const app::WorkflowMastersRow& row);

// The masters dialog driven as the user drives it: opened over the stacks still to make (the search near the lights
// awaited), then each edit applied and awaited in turn, then answered. A row, night or list entry it does not offer
// is refused with std::invalid_argument.
class MastersDialogDriver {
public:
    MastersDialogDriver(Session& session, std::vector<std::unique_ptr<app::WorkflowMastersRow>> rows);
    ~MastersDialogDriver();
    MastersDialogDriver(const MastersDialogDriver&) = delete;
    MastersDialogDriver& operator=(const MastersDialogDriver&) = delete;

    // One edit as ReadMastersEdit gave it.
    void Apply(const Arguments& edit);
    // Start and Cancel close "Masters per night" first, as the dialog's buttons cannot be reached while it is open.
    void Start();
    void Cancel();

    const app::WorkflowMastersDialog& Dialog() const { return *m_dialog; }
    // `Title`, `Intro`, `Note`, `Rows`, `PerNight` and `Result` (letter to the chosen paths; null after Cancel).
    Json Report() const;

private:
    void Settle();

    Session& m_session;
    std::unique_ptr<app::WorkflowMastersDialog> m_dialog;
};

} // namespace halvorn::hvvm
