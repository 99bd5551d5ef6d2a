/*
 * Drives the stack library and the viewer of stored stacks, and reports what they then show. The
 * viewer's commands share one path: start an action on the view model, let WaitForShow see the
 * reading through, then describe the result with ShownJson. They act on the session's one view
 * model, so a stack shown by one command is what the next one returns from, redraws or measures.
 * Statistics need a further wait, since they are measured apart from the reading.
 */
#include "Commands.h"

#include "stores/StackStore.h"
#include "viewmodels/library/LibraryPanel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/stack/RecentStackCards.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StackPanel.h"
#include "viewmodels/stack/StackStatsPanel.h"
#include "viewmodels/stack/StoredStacks.h"

#include <algorithm>
#include <stdexcept>

namespace halvorn::hvvm {

Json RunLibrary(Session& session, const Arguments& args) {
    // The two sub-libraries get the arguments whole, their own name still in first place.
    if (!args.empty() && args[0] == "mosaics") {
        return RunMosaicLibrary(session, args);
    }
    if (!args.empty() && args[0] == "projects") {
        return RunProjectLibrary(session, args);
    }
    const std::string usage = "usage: hvvm library [--filter all|temporary|saved] [--search TEXT] [--thumbs] | "
                              "library mosaics [--forget N] | library projects";
    app::LibraryPanel& library = *session.ViewModel.Library();
    bool thumbs = false;
    // The view is opened before the options are applied, so filter and search act on an open
    // library.
    library.OpenView();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--filter" && i + 1 < args.size()) {
            library.SetLibraryStackFilter(QString::fromStdString(args[++i]));
        } else if (args[i] == "--search" && i + 1 < args.size()) {
            library.SetLibraryStackSearch(QString::fromStdString(args[++i]));
        } else if (args[i] == "--thumbs") {
            thumbs = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    // The listing lands first; with --thumbs the thumbnails it asked for too.
    const bool done = session.WaitUntil([&] { return thumbs ? !library.IsBusy() : !library.IsListing(); },
                                        std::chrono::minutes(10));
    if (!done) {
        throw std::runtime_error("hvvm: the library was not read");
    }
    session.Settle();
    Json cards = Json::array();
    for (const app::LibraryPanel::Card* card : library.Shown()) {
        // ThumbnailWidth is null for a card whose thumbnail has not arrived, which can happen
        // without --thumbs, where only the listing was waited for.
        cards.push_back({{"Target", card->Stack.Target.toStdString()},
                         {"Filter", card->Stack.Filter.toStdString()},
                         {"Subtitle", card->Stack.Subtitle.toStdString()},
                         {"Badge", card->Stack.Badge.toStdString()},
                         {"Path", card->Stack.Entry.Path},
                         {"ThumbnailWidth", card->Thumbnail.isNull() ? Json(nullptr) : Json(card->Thumbnail.width())}});
    }
    return {{"LibraryStacks", cards}, {"LibraryStacksNote", library.LibraryStacksNote().toStdString()}};
}

namespace {

// Only reads the panels, so a caller waits with WaitForShow first; too early, it could still
// describe the stack shown before. Anchor and PictureWidth are null where there is no anchor or no
// stack on screen.
Json ShownJson(Session& session) {
    app::MainViewModel& vm = session.ViewModel;
    const app::ShownStackPanel& shown = *vm.ShownStack();
    const std::string key = shown.ShownStackKey().toStdString();
    const auto anchor = vm.Stored()->AnchorKeyOf(key);
    return {{"Status", vm.StatusBar()->Status().toStdString()},
            {"IsError", vm.StatusBar()->IsError()},
            {"StackShown", shown.StackShown()},
            {"ShownStackKey", shown.ShownStackKey().toStdString()},
            {"ShownStackSet", shown.ShownStackSet()},
            {"ShownStackTitle", shown.ShownStackTitle().toStdString()},
            {"ShownStackDetail", shown.ShownStackDetail().toStdString()},
            {"CanReturnToStack", shown.CanReturnToStack()},
            {"ShowingStandaloneStack", shown.ShowingStandaloneStack()},
            {"BackFromStackText", shown.BackFromStackText().toStdString()},
            {"PictureWidth", shown.StackShown() ? Json(shown.Picture().width()) : Json(nullptr)},
            {"AlignNote", vm.Stored()->AlignNoteOf(key).toStdString()},
            {"Anchor", anchor ? Json(*anchor) : Json(nullptr)}};
}

// Returns quickly when nothing is being read, so it serves both after an action and before one, to
// let an earlier reading finish. The action has to be started before the call, because only the
// reading flag is watched. After five minutes it throws.
void WaitForShow(Session& session) {
    app::StoredStacks& stored = *session.ViewModel.Stored();
    if (!session.WaitUntil([&] { return !stored.IsReading(); }, std::chrono::minutes(5))) {
        throw std::runtime_error("hvvm: the stack was not read");
    }
    session.Settle();
}

} // namespace

Json RunStackShow(Session& session, const Arguments& args) {
    // Both forms take exactly one flag and one value, so args[1] can be read on either path.
    if (args.size() != 2 || (args[0] != "--key" && args[0] != "--set")) {
        throw std::invalid_argument("usage: hvvm stack-show --key KEY | --set N");
    }
    if (args[0] == "--set") {
        session.ViewModel.Stored()->SelectStackSet(QString::fromStdString(args[1]));
        WaitForShow(session);
        return ShownJson(session);
    }
    app::StackStore* store = session.ViewModel.Entries()->Stacks();
    // A missing store is treated like a key that is not in it, and both end in the same message.
    const auto entry = store != nullptr ? store->Find(args[1]) : std::nullopt;
    if (!entry) {
        throw std::invalid_argument("hvvm: no stored stack " + args[1]);
    }
    session.ViewModel.Stored()->ShowEntry(*entry);
    WaitForShow(session);
    return ShownJson(session);
}

Json RunBackToStack(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm back-to-stack");
    }
    // Called without asking first whether there is a stack to return to; CanReturnToStack in the
    // answer tells how things stand afterwards.
    session.ViewModel.Stored()->BackToStack();
    WaitForShow(session);
    return ShownJson(session);
}

Json RunOpenRecent(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm open-recent KEY");
    }
    app::MainViewModel& vm = session.ViewModel;
    // Refreshed first, with the number of cards the settings keep, so the search runs over the
    // cards as the store has them now.
    vm.Entries()->RefreshRecentStacks(app::RecentStackCards::KeptCount(vm.Settings()->KeptRecentStacks()));
    if (!session.WaitUntil([&] { return !vm.Entries()->IsRefreshingRecent(); })) {
        throw std::runtime_error("hvvm: the recent stacks were not read");
    }
    // A card of the start page, else the stored row itself (its file may be gone: the open says so).
    const auto& cards = vm.Entries()->RecentStacks();
    // A card is preferred because it already carries the target and filter that a plain row has to
    // be parsed for.
    const auto card = std::ranges::find_if(cards, [&](const app::RecentStackCard& held) { return held.Entry.Key == args[0]; });
    if (card != cards.end()) {
        vm.Stored()->OpenStandalone(card->Entry, card->Target, card->Filter);
    } else {
        app::StackStore* store = vm.Entries()->Stacks();
        // Looks at up to 1000 of the store's recent rows, far past the cards' own number. The list
        // is a local that row points into, so it has to stay until the opening below has been
        // called.
        const std::vector<app::StackEntry> rows = store != nullptr ? store->Recent(1000) : std::vector<app::StackEntry>();
        const auto row = std::ranges::find_if(rows, [&](const app::StackEntry& held) { return held.Key == args[0]; });
        if (row == rows.end()) {
            throw std::invalid_argument("hvvm: no stored stack " + args[0]);
        }
        // The stored row has no separate target and filter, so they are taken out of the entry
        // before it is opened like a card.
        const app::StackEntries::ParsedStack parsed = app::StackEntries::ParseStackEntry(*row);
        vm.Stored()->OpenStandalone(*row, QString::fromStdString(parsed.Target), QString::fromStdString(parsed.Filter));
    }
    WaitForShow(session);
    return ShownJson(session);
}

Json RunNightsShow(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm nights-show RAILKEY");
    }
    app::MainViewModel& vm = session.ViewModel;
    // Lets a reading under way end before the rail and its menu are looked at.
    WaitForShow(session);
    const auto nodes = vm.Rail()->RailItems()->AllNodes();
    const auto node = std::ranges::find_if(nodes, [&](const app::RailNode* found) { return found->Key().toStdString() == args[0]; });
    if (node == nodes.end()) {
        throw std::invalid_argument("hvvm nights-show: no rail node has the key " + args[0]);
    }
    // The line's "Show" beside its nights entry, as the rail menu offers it.
    for (const QVariant& value : vm.Stack()->SessionMenu(*node)) {
        // An entry without SideButtons gives an empty list and is passed over.
        for (const QVariant& side : value.toMap().value(QStringLiteral("SideButtons")).toList()) {
            const QVariantMap button = side.toMap();
            // The button is known by its What value and not by its text, so a change of wording
            // does not matter here.
            if (button.value(QStringLiteral("What")).toString() == QStringLiteral("ShowNights")) {
                // The menu's own map is handed back unchanged, so Act gets all the values the menu
                // put into it. The first such button ends the search.
                vm.Stack()->Act(button);
                WaitForShow(session);
                return ShownJson(session);
            }
        }
    }
    // The node exists but its menu has no such button, which is kept apart from the unknown key
    // above.
    throw std::invalid_argument("hvvm nights-show: the menu of " + args[0] + " offers no Show");
}

Json RunStackRedraw(Session& session, const Arguments& args) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) {
        throw std::invalid_argument("usage: hvvm stack-redraw on|off (the viewer's full resolution)");
    }
    // Waits on both sides of the switch: here so that an earlier reading is not mixed with it, and
    // below for the reading it may start.
    WaitForShow(session);
    session.ViewModel.Preview()->SetFullResolution(args[0] == "on");
    WaitForShow(session);
    return ShownJson(session);
}

Json RunStackTabs(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm stack-tabs");
    }
    WaitForShow(session);
    app::StoredStacks& stored = *session.ViewModel.Stored();
    // The tabs are rebuilt after the wait, so IsShown and Exists describe the stack that ended up
    // on screen.
    stored.RefreshStackTabs();
    session.Settle();
    Json tabs = Json::array();
    for (const app::StoredStacks::Tab& tab : stored.StackTabs()) {
        tabs.push_back({{"Text", tab.Text.toStdString()}, {"Set", tab.Set}, {"Exists", tab.Exists}, {"IsShown", tab.IsShown}});
    }
    const app::ShownStackPanel& shown = *session.ViewModel.ShownStack();
    // The blink pair and the badge are read after the same refresh as the tabs, so the whole
    // answer describes one moment.
    return {{"Tabs", tabs},
            {"CanBlinkStacks", stored.CanBlinkStacks()},
            {"StackBlinkA", stored.StackBlinkA()},
            {"StackBlinkB", stored.StackBlinkB()},
            {"ShownStackBadge", shown.ShownStackBadge().toStdString()},
            {"ShownStackTag", shown.ShownStackTag().toStdString()}};
}

Json RunStackStats(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm stack-stats");
    }
    app::StackStatsPanel& stats = *session.ViewModel.StackStats();
    // The stack's reading has to end first: while it runs, the statistics may not be busy yet, and
    // the next wait would end too soon.
    WaitForShow(session);
    // Measuring has its own flag and a longer limit of ten minutes, after which the command throws
    // instead of giving partial rows.
    if (!session.WaitUntil([&] { return !stats.StackStatsBusy(); }, std::chrono::minutes(10))) {
        throw std::runtime_error("hvvm: the stack was not measured");
    }
    session.Settle();
    Json rows = Json::array();
    for (const app::StackStatsPanel::Row& row : stats.StackStats()) {
        // Better has three states: true, false, and null for a row that gives no verdict.
        rows.push_back({{"Name", row.Name.toStdString()},
                        {"Value", row.Value.toStdString()},
                        {"Change", row.Change.toStdString()},
                        {"Better", row.Better ? Json(*row.Better) : Json(nullptr)}});
    }
    Json groups = Json::array();
    for (const app::StackStatsPanel::BarGroup& group : stats.StackBarGroups()) {
        Json bars = Json::array();
        for (const app::StackStatsPanel::Bar& bar : group.Bars) {
            bars.push_back({{"Label", bar.Label.toStdString()}, {"Value", bar.Value}, {"Text", bar.Text.toStdString()}});
        }
        // LowerIsBetter goes with each group because the bars' values alone do not tell which end
        // is the good one.
        groups.push_back({{"Name", group.Name.toStdString()}, {"LowerIsBetter", group.LowerIsBetter}, {"Bars", bars}});
    }
    return {{"StackStatsTitle", stats.StackStatsTitle().toStdString()},
            {"StackStats", rows},
            {"StackStatsNote", stats.StackStatsNote().toStdString()},
            {"StackBarGroups", groups}};
}

} // namespace halvorn::hvvm
