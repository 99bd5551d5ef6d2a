/*
 * Opens the stack card, runs stacks and looks up what has been stacked, reporting the view model's
 * state as JSON. The commands share the one card of the view model: opening picks the frames,
 * later commands can change the frame set or the run options, and the run starts from what the
 * card then holds. Waiting means running the event loop until a busy flag clears; the waits for
 * idleness, masters, pruning and reading throw when their time is up. Missing entries, paths and
 * runs become JSON null, so a reply keeps its keys.
 */
#include "Commands.h"
#include "EditorCommandParts.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/RecentStackCards.h"


#include <array>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// Scanning, moving and stacking must all be idle at the same moment, within 30 minutes. The
// settling afterwards runs what the last of them queued before the caller goes on.
void WaitUntilIdle(Session& session) {
    auto& vm = session.ViewModel;
    const auto idle = [&] { return !vm.Scan()->IsBusy() && !vm.Move()->IsMoving() && !vm.Stack()->IsStacking(); };
    if (!session.WaitUntil(idle, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
}

int SetNumber(const std::string& text) {
    // A frame set is a single digit: "3" gives '3' - '0' = 3, while "12", "-1" and an empty text
    // fail the length test and throw.
    if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + app::StackFrameSets::Count) {
        throw std::invalid_argument("hvvm: a frame set is 0 to 4, not '" + text + "'");
    }
    return text[0] - '0';
}

// The pointer is to a group the rail lists, so the caller must not delete it. An unknown key
// throws, so callers need no null test.
app::SessionGroup* SessionOf(app::MainViewModel& vm, const std::string& key) {
    for (app::SessionGroup* session : vm.Rail()->Sessions()) {
        if (Text(session->Key()) == key) {
            return session;
        }
    }
    throw std::invalid_argument("hvvm: no session " + key);
}

// StackCap is worked out from the session to stack, so it is null when the card has none.
Json CardJson(app::MainViewModel& vm) {
    const app::StackPanel& card = *vm.Stack();
    Json frames = Json::array();
    for (const app::FrameRow* row : card.StackFrames()) {
        frames.push_back(row->Result().Path);
    }
    return {{"StackVisible", card.StackVisible()},
            {"StackFrameSet", card.StackFrameSet()},
            {"StackSummary", Text(card.StackSummary())},
            // The most frames a stack of the card's session takes: 150 for all nights, else 60.
            {"StackCap", card.SessionToStack() != nullptr ? Json(app::StackFrameSets::StackCap(*card.SessionToStack()))
                                                          : Json(nullptr)},
            {"StackProblem", Text(card.StackProblem())},
            {"StackFrames", frames},
            {"StackKeep", card.StackKeep()},
            {"StackKeepText", Text(card.StackKeepText())},
            {"StackRejectOutliers", card.StackRejectOutliers()},
            {"StackUseGpu", card.StackUseGpu()},
            {"HasGpuAccelerator", card.HasGpuAccelerator()}};
}

// Created goes out as a raw tick count since its clock's epoch, in the unit of the stored time
// point's duration.
Json EntryJson(const std::optional<app::StackEntry>& entry) {
    if (!entry) {
        return nullptr;
    }
    return {{"Key", entry->Key},
            {"Path", entry->Path},
            {"Kept", entry->Kept},
            {"Frames", entry->Frames},
            {"Caption", entry->Caption},
            {"Created", entry->Created.time_since_epoch().count()}};
}

Json PathOrNull(const std::optional<std::string>& path) {
    return path ? Json(*path) : Json(nullptr);
}

// Per frame, the masters the last run applied to it.
Json FrameMastersJson(const app::StackPanel::LastStackFacts& last) {
    Json frames = Json::array();
    // A frame gets its own set only when the masters are per night and PerFrame reaches its index;
    // otherwise it gets the shared one. With three frames and two PerFrame sets, frames 0 and 1
    // report their own and frame 2 reports Shared, so the index never passes the end of PerFrame.
    for (std::size_t i = 0; i < last.Frames.size(); ++i) {
        const app::MasterSet& set =
            last.Masters.PerNight() && i < last.Masters.PerFrame.size() ? last.Masters.PerFrame[i] : last.Masters.Shared;
        frames.push_back({{"Dark", PathOrNull(set.Dark)},
                          {"Flat", PathOrNull(set.Flat)},
                          {"DarkFlat", PathOrNull(set.DarkFlat)},
                          {"Bias", PathOrNull(set.Bias)}});
    }
    return frames;
}

Json LastStackJson(const app::StackPanel& card) {
    const auto& last = card.LastStack();
    if (!last) {
        return nullptr;
    }
    return {{"Path", last->Path},
            {"Key", last->Key},
            {"Kept", last->Kept},
            {"Caption", Text(last->Caption)},
            {"Frames", last->Frames},
            {"ReferenceIndex", last->ReferenceIndex},
            {"UsedFrames", last->UsedFrames},
            {"Seconds", last->Seconds}};
}

} // namespace

Json RunStackOpen(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm stack-open [--set N] [--session KEY | --nights KEY KEY... | --chosen PATH...]";
    auto& vm = session.ViewModel;
    std::optional<int> set;
    std::optional<std::string> sessionKey;
    std::vector<std::string> nights;
    std::vector<std::string> chosen;
    // Points at the list that takes loose words, or is null while loose words are refused.
    // "--nights A B --set 2" puts A and B in nights; a further C after the 2 throws the usage
    // text, because --set cleared the pointer.
    std::vector<std::string>* list = nullptr;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--set" && i + 1 < args.size()) {
            set = SetNumber(args[++i]);
            list = nullptr;
        } else if (args[i] == "--session" && i + 1 < args.size()) {
            sessionKey = args[++i];
            list = nullptr;
        } else if (args[i] == "--nights") {
            list = &nights;
        } else if (args[i] == "--chosen") {
            list = &chosen;
        } else if (list != nullptr && !args[i].starts_with("--")) {
            list->push_back(args[i]);
        } else {
            throw std::invalid_argument(usage);
        }
    }
    WaitUntilIdle(session);
    // A session key wins over nights, and nights win over chosen paths. "--nights" without keys
    // leaves its list empty and so ends in the dialog branch, as does giving no selector at all.
    if (sessionKey) {
        vm.Stack()->OpenStackForSession(SessionOf(vm, *sessionKey), set);
    } else if (!nights.empty()) {
        std::vector<app::SessionGroup*> sessions;
        for (const std::string& key : nights) {
            sessions.push_back(SessionOf(vm, key));
        }
        // The nights go in as one group made by AllNights. Here a missing --set becomes Good,
        // while the other two branches hand on the empty optional.
        vm.Stack()->OpenStackForNights(app::ShownStackPanel::AllNights(sessions, vm.Stack()),
                                       set.value_or(app::StackFrameSets::Good));
    } else {
        // The rows selected together, then the frame menu's action on the first of them.
        std::vector<app::FrameRow*> rows;
        // All paths are resolved before the selection is touched, so an unknown path throws and
        // leaves the selection as it was. Without paths the present selection stays.
        for (const std::string& path : chosen) {
            app::FrameRow* row = vm.Frames()->RowOf(QString::fromStdString(path));
            if (row == nullptr) {
                throw std::invalid_argument("hvvm: no row for " + path);
            }
            rows.push_back(row);
        }
        if (!rows.empty()) {
            vm.Frames()->SetSelectedRow(rows.front());
            vm.Frames()->SetSelectedRows(rows);
        }
        vm.Stack()->OpenStackDialog(set);
    }
    session.Settle();
    // Opening can start a search for masters; the card is described only after it ends, not
    // halfway through.
    if (!session.WaitUntil([&] { return !vm.Masters()->IsBusy(); }, std::chrono::minutes(10))) {
        throw std::runtime_error("hvvm: the search for masters near the frames did not end");
    }
    session.Settle();
    return CardJson(vm);
}

Json RunStackSet(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm stack-set N");
    }
    auto& vm = session.ViewModel;
    // The number is checked before the setter is called, so a refused one leaves the card as it
    // was.
    vm.Stack()->SetStackFrameSet(SetNumber(args[0]));
    session.Settle();
    return CardJson(vm);
}

Json RunStackRun(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm stack-run [--keep|--temporary] [--no-reject] [--cpu] [--full-resolution] [--cancel-at F] "
        "[--buildup] [--focus-at F U V]";
    auto& vm = session.ViewModel;
    app::StackPanel& card = *vm.Stack();
    std::optional<double> cancelAt;
    std::optional<std::array<double, 3>> focusAt;
    // Options go straight onto the card, and leaving one out keeps whatever value the card has.
    // Keeping has a word for each way; the other switches here work in one direction.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--keep" || args[i] == "--temporary") {
            card.SetStackKeep(args[i] == "--keep");
        } else if (args[i] == "--no-reject") {
            card.SetStackRejectOutliers(false);
        } else if (args[i] == "--cpu") {
            card.SetStackUseGpu(false);
        } else if (args[i] == "--full-resolution") {
            card.SetStackFullResolution(true);
        } else if (args[i] == "--buildup") {
            card.SetStackBuildUp(true);
        } else if (args[i] == "--focus-at" && i + 3 < args.size()) {
            // The progress to wait for, then the two focus coordinates: "--focus-at 0.5 0.2 0.8"
            // moves the focus to (0.2, 0.8) once progress reaches 0.5. The values are read by
            // offset, so `i` is moved over them afterwards.
            focusAt = {Number(args[i + 1]), Number(args[i + 2]), Number(args[i + 3])};
            i += 3;
        } else if (args[i] == "--cancel-at" && i + 1 < args.size()) {
            // std::stod throws invalid_argument for text without a number and out_of_range for one
            // that does not fit; both derive from std::logic_error, so either becomes the usage
            // text.
            try {
                cancelAt = std::stod(args[++i]);
            } catch (const std::logic_error&) {
                throw std::invalid_argument(usage);
            }
        } else {
            throw std::invalid_argument(usage);
        }
    }
    WaitUntilIdle(session);
    card.RunStack();
    // The test also holds once stacking has stopped, so a run that ends before the wanted progress
    // does not hold the command for 30 minutes.
    if (focusAt) {
        // The detail moves once the run has come that far, as a click on the growing picture moves it.
        session.WaitUntil([&] { return !card.IsStacking() || card.StackProgressValue() >= (*focusAt)[0]; },
                          std::chrono::minutes(30));
        card.BuildUp()->SetBuildUpFocus((*focusAt)[1], (*focusAt)[2]);
    }
    // Comes back when the stack is no longer running, whether it finished, failed or was
    // cancelled. The value is empty when nothing was cancelled, which gives a null CancelToIdleMs.
    const std::optional<double> cancelToIdleMs = session.WaitForRun(
        [&] { return card.IsStacking(); }, [&] { return card.StackProgressValue(); }, [&] { card.CancelStack(); },
        cancelAt, "the stack");
    session.Settle();
    const app::ShownStackPanel& shown = *vm.ShownStack();
    Json notUsed = Json::array();
    for (const QString& line : shown.StackNotUsed()) {
        notUsed.push_back(Text(line));
    }
    Json phases = Json::array();
    for (const QString& phase : card.RunCounters().Phases) {
        phases.push_back(Text(phase));
    }
    // LastStack, Masters and FrameMasters all hang on the card's last stack, so they are null
    // together.
    return {{"Status", Text(vm.StatusBar()->Status())},
            {"IsError", vm.StatusBar()->IsError()},
            {"StackProblem", Text(card.StackProblem())},
            {"StackVisible", card.StackVisible()},
            {"HasStack", card.HasStack()},
            {"StackShown", shown.StackShown()},
            {"ShownStackKey", Text(shown.ShownStackKey())},
            {"ShownStackTitle", Text(shown.ShownStackTitle())},
            {"ShownStackDetail", Text(shown.ShownStackDetail())},
            {"ShownStackBadge", Text(shown.ShownStackBadge())},
            {"ShownStackTag", Text(shown.ShownStackTag())},
            {"StackNotUsed", notUsed},
            {"StackNotUsedText", Text(shown.StackNotUsedText())},
            {"StackNotUsedRemedy", Text(shown.StackNotUsedRemedy())},
            {"LastStack", LastStackJson(card)},
            {"Masters", card.LastStack() ? Json(Text(card.LastStack()->MastersText)) : Json(nullptr)},
            {"FrameMasters", card.LastStack() ? FrameMastersJson(*card.LastStack()) : Json(nullptr)},
            {"BuildUp", BuildUpJson(session)},
            {"Counters",
             {{"ProgressReports", card.RunCounters().ProgressReports},
              {"Phases", phases},
              {"CancelToIdleMs", cancelToIdleMs ? Json(*cancelToIdleMs) : Json(nullptr)}}}};
}

// With no argument and no selected row the call is still made with a null session, and the reply
// then has an empty Entries object. RunStackEntries throws in that case.
Json RunStackGoodAndAll(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    app::SessionGroup* target = nullptr;
    if (args.size() == 2 && args[0] == "--session") {
        target = SessionOf(vm, args[1]);
    } else if (args.empty()) {
        const app::FrameRow* row = vm.Frames()->SelectedRow();
        target = row != nullptr ? row->Session() : nullptr;
    } else {
        throw std::invalid_argument("usage: hvvm stack-good-and-all [--session KEY]");
    }
    WaitUntilIdle(session);
    vm.Stack()->StackGoodAndAll(target);
    // Stacking can go on after the call above returns; without this second wait the entries could
    // be looked up before the stacks are stored.
    WaitUntilIdle(session);
    Json entries = Json::object();
    if (target != nullptr) {
        // Looks up sets 0 and 1 alone. A set with no stored stack gives null, and so does a
        // missing store.
        for (int set = 0; set < 2; ++set) {
            const std::string key = app::StackEntries::StackKey(*target, set);
            app::StackStore* store = vm.Entries()->Stacks();
            entries[std::to_string(set)] = EntryJson(store ? store->Find(key) : std::nullopt);
        }
    }
    return {{"Status", Text(vm.StatusBar()->Status())},
            {"IsError", vm.StatusBar()->IsError()},
            {"StackProblem", Text(vm.Stack()->StackProblem())},
            {"Entries", entries}};
}

Json RunStackEntries(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    app::SessionGroup* target = nullptr;
    if (args.size() == 2 && args[0] == "--session") {
        target = SessionOf(vm, args[1]);
    } else if (args.empty()) {
        const app::FrameRow* row = vm.Frames()->SelectedRow();
        target = row != nullptr ? row->Session() : nullptr;
    } else {
        throw std::invalid_argument("usage: hvvm stack-entries [--session KEY]");
    }
    WaitUntilIdle(session);
    if (target == nullptr) {
        throw std::invalid_argument("hvvm: no session to look up");
    }
    app::StackEntries& stacks = *vm.Entries();
    Json sets = Json::object();
    Json names = Json::object();
    // Goes through every frame set, with its number as text for the JSON key. The key and friendly
    // name are given even where Entry is null, so a reader sees what was looked for.
    for (int set = 0; set < app::StackFrameSets::Count; ++set) {
        const std::string key = app::StackEntries::StackKey(*target, set);
        app::StackStore* store = stacks.Stacks();
        sets[std::to_string(set)] = {{"Key", key}, {"Entry", EntryJson(store ? store->Find(key) : std::nullopt)}};
        names[std::to_string(set)] = app::StackEntries::FriendlyStackName(*target, set);
    }
    return {{"StackKey", app::StackEntries::StackKey(*target)},
            {"Sets", sets},
            {"FriendlyStackName", names},
            {"EntryOf", EntryJson(stacks.EntryOf(target))},
            {"StackCountOf", stacks.StackCountOf(target)},
            {"HasStack", vm.Stack()->HasStack()}};
}

Json RecentStacksJson(Session& session, std::optional<int> keep) {
    auto& vm = session.ViewModel;
    if (keep) {
        // Stored before the count is read below, so the reply follows the new value; without
        // `keep` the setting is left alone.
        vm.Settings()->SetKeptRecentStacks(*keep);
    }
    WaitUntilIdle(session);
    // Pruning has to end before the cards are read, or the list could hold a stack that is about
    // to be dropped.
    if (!session.WaitUntil([&] { return !vm.Entries()->IsPruning(); })) {
        throw std::runtime_error("hvvm: the temporary stacks were not pruned");
    }
    // The setting passes through KeptCount before use, so KeptRecentStacks in the reply is the
    // count in force and may differ from the number handed in.
    const int kept = app::RecentStackCards::KeptCount(vm.Settings()->KeptRecentStacks());
    vm.Entries()->RefreshRecentStacks(kept);
    if (!session.WaitUntil([&] { return !vm.Entries()->IsRefreshingRecent(); })) {
        throw std::runtime_error("hvvm: the recent stacks were not read");
    }
    Json cards = Json::array();
    for (const app::RecentStackCard& card : vm.Entries()->RecentStacks()) {
        cards.push_back({{"Target", Text(card.Target)},
                         {"Filter", Text(card.Filter)},
                         {"Subtitle", Text(card.Subtitle)},
                         {"Badge", Text(card.Badge)},
                         {"Tip", Text(card.Tip)},
                         {"Path", card.Entry.Path}});
    }
    // What the start's pruning of the temporary stacks dropped (rows and files), or why it could not.
    Json pruned = nullptr;
    if (const auto& last = vm.Entries()->LastPruned()) {
        pruned = {{"Rows", last->Rows}, {"Files", last->Files}};
    }
    return {{"KeptRecentStacks", kept},
            {"Cards", cards},
            {"PrunedAtStart", pruned},
            {"PruneError", vm.Entries()->PruneError()}};
}

Json RunBackToFrame(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm back-to-frame");
    }
    auto& vm = session.ViewModel;
    vm.ShownStack()->ShowFrame();
    session.Settle();
    // No row need be selected after going back, and SelectedPath is then null.
    const app::FrameRow* row = vm.Frames()->SelectedRow();
    return {{"StackShown", vm.ShownStack()->StackShown()},
            {"SelectedPath", row != nullptr ? Json(row->Result().Path) : Json(nullptr)}};
}

} // namespace halvorn::hvvm
