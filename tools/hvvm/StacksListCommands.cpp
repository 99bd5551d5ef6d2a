/*
 * Lists the stored stacks, removes one by its key, and works the rail's stack cards, each with a
 * JSON reply. Listing and removal go through OpenList, which hands back the view model's list
 * panel once its listing has ended. The rail command refreshes, applies its options in order,
 * shows a stack if asked, reports cards and ticks, and last passes the ticked files to the
 * colour-picture command. Listing and reading get five minutes each, after which
 * std::runtime_error is thrown.
 */
#include "Commands.h"

#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StacksListPanel.h"
#include "viewmodels/stack/StoredStacks.h"
#include "viewmodels/statusbar/StatusBarPanel.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

app::StacksListPanel& OpenList(Session& session) {
    // Opens the panel only when it is closed, but waits in both cases, because an open panel may
    // be listing again. The returned reference is to the view model's own panel, so its contents
    // can change with the next listing.
    app::StacksListPanel& list = *session.ViewModel.StacksList();
    if (!list.IsOpen()) {
        list.Open();
    }
    if (!session.WaitUntil([&] { return !list.IsListing(); }, std::chrono::minutes(5))) {
        throw std::runtime_error("hvvm: the stacks were not listed");
    }
    session.Settle();
    return list;
}

Json ListJson(const app::StacksListPanel& list) {
    Json items = Json::array();
    // An item without a rotation keeps its key with null, so it cannot be mistaken for 0 degrees.
    for (const app::StacksListPanel::Item& item : list.AllStacks()) {
        items.push_back({{"Key", item.Entry.Key},
                         {"Target", item.Target.toStdString()},
                         {"Title", item.Title.toStdString()},
                         {"Detail", item.Detail.toStdString()},
                         {"Set", item.Set},
                         {"Kept", item.Entry.Kept},
                         {"Shown", item.Shown},
                         {"Integration", item.Integration.toStdString()},
                         {"RotationDeg", item.RotationDeg ? Json(*item.RotationDeg) : Json(nullptr)}});
    }
    return {{"AllStacks", items}, {"Heading", list.Heading().toStdString()}};
}

} // namespace

Json RunStacksList(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm stacks-list");
    }
    return ListJson(OpenList(session));
}

Json RunStackRemove(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm stack-remove KEY");
    }
    app::StacksListPanel& list = OpenList(session);
    const auto& all = list.AllStacks();
    const auto item = std::ranges::find_if(all, [&](const auto& held) { return held.Entry.Key == args[0]; });
    if (item == all.end()) {
        throw std::invalid_argument("hvvm: no listed stack " + args[0]);
    }
    // A copy, because `item` points into the panel's list, which may change during the removal or
    // the listing after it, while the path is still needed at the end.
    const app::StacksListPanel::Item removed = *item;
    list.RemoveStack(removed);
    // Two things may still be running after a removal: the panel's listing, waited for here, and
    // the reading of stored stacks, waited for next. Testing for the file earlier could find it
    // still there.
    OpenList(session);
    if (!session.WaitUntil([&] { return !session.ViewModel.Stored()->IsReading(); }, std::chrono::minutes(5))) {
        throw std::runtime_error("hvvm: the stack was not removed");
    }
    session.Settle();
    std::error_code error;
    return {{"Status", session.ViewModel.StatusBar()->Status().toStdString()},
            {"FileDeleted", !std::filesystem::exists(removed.Entry.Path, error)}};
}

Json RunRailStacks(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm rail-stacks [--layout folders|targets|projects|stacks] [--search TEXT] "
                              "[--tick KEY...] [--untick KEY...] [--clear] [--show KEY] [--combine]";
    app::RailPanel& rail = *session.ViewModel.Rail();
    app::RailStacks& stacks = *session.ViewModel.RailStacksList();
    stacks.Refresh();
    // Used after the first refresh and again after each --layout, since a layout change may set
    // off a new listing.
    const auto listed = [&] {
        if (!session.WaitUntil([&] { return !stacks.IsListing(); }, std::chrono::minutes(5))) {
            throw std::runtime_error("hvvm: the rail's stacks were not listed");
        }
    };
    listed();
    // Takes `i` by reference to use up the keys before the next word that starts with "--". In
    // "--tick A B --clear", i goes from 0 to 2 and the loop's own step lands on --clear at 3.
    const auto keys = [&](std::size_t& i, bool ticked) {
        while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            stacks.SetTicked(QString::fromStdString(args[++i]), ticked);
        }
    };
    std::optional<std::string> shown;
    bool combine = false;
    // Ticks follow the order of the words: "--tick A --clear --tick B" ends with B ticked and A
    // not. --show and --combine are only noted here and carried out after the loop, so their place
    // among the words does not matter.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--layout" && i + 1 < args.size()) {
            rail.SetRailLayoutCommand()->Run(QString::fromStdString(args[++i]));
            listed();
        } else if (args[i] == "--search" && i + 1 < args.size()) {
            rail.SetRailSearch(QString::fromStdString(args[++i]));
        } else if (args[i] == "--tick") {
            keys(i, true);
        } else if (args[i] == "--untick") {
            keys(i, false);
        } else if (args[i] == "--clear") {
            stacks.ClearTickedStacks();
        } else if (args[i] == "--show" && i + 1 < args.size()) {
            shown = args[++i];
        } else if (args[i] == "--combine") {
            combine = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    session.Settle();
    // Starts as JSON null. A shown stack adds its two keys first, and `update` below turns a null
    // into an object, so the ordered reply begins with Status only when --show was given.
    Json result;
    if (shown) {
        stacks.Show(QString::fromStdString(*shown));
        if (!session.WaitUntil([&] { return !session.ViewModel.Stored()->IsReading(); }, std::chrono::minutes(5))) {
            throw std::runtime_error("hvvm: the stack was not shown");
        }
        session.Settle();
        result["Status"] = session.ViewModel.StatusBar()->Status().toStdString();
        result["ShownStackKey"] = session.ViewModel.ShownStack()->ShownStackKey().toStdString();
    }
    Json cards = Json::array();
    for (const app::RecentStackCard* card : stacks.Cards()) {
        cards.push_back({{"Key", card->Entry.Key},
                         {"Target", card->Target.toStdString()},
                         {"Filter", card->Filter.toStdString()},
                         {"Subtitle", card->Subtitle.toStdString()},
                         {"Badge", card->Badge.toStdString()},
                         {"Ticked", stacks.IsTicked(card->Entry.Key)}});
    }
    Json paths = Json::array();
    // The same paths as in the reply, kept as plain strings because the combine command takes them
    // as its arguments.
    Arguments combined;
    for (const QString& path : stacks.TickedStackPaths()) {
        paths.push_back(path.toStdString());
        combined.push_back(path.toStdString());
    }
    result.update({{"RailStacks", cards},
                   {"TickedStackPaths", paths},
                   {"TickedStacksText", stacks.TickedStacksText().toStdString()},
                   {"HasTickedStacks", stacks.HasTickedStacks()},
                   {"RailHint", stacks.RailHint().toStdString()},
                   {"RailShowsStacks", rail.RailShowsStacks()},
                   {"RailShowsSessions", rail.RailShowsSessions()},
                   {"RailSearchHint", rail.RailSearchHint().toStdString()}});
    if (combine) {
        // The rail's colour-picture button: the ticked stacks' files go to the colour-picture window's model.
        result["Combine"] = RunCombine(session, combined);
    }
    return result;
}

} // namespace halvorn::hvvm
