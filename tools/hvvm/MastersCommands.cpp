/*
 * Chooses calibration masters from the command line, for the stack as a whole or night by night,
 * and reports the lists and choices as JSON. Both commands walk their arguments in order and wait
 * for the masters panel to go idle before the first edit and after each one, because an edit can
 * start a search that changes the lists the next edit picks from. Kinds are named by word and
 * options by path, "none" or "auto". The helpers outside the unnamed namespaces for kinds, option
 * lookup and night rows also serve the masters dialog.
 */
#include "Commands.h"

#include "viewmodels/masters/MastersPanel.h"
#include "viewmodels/masters/NightMastersRow.h"
#include "viewmodels/owner/MainViewModel.h"

#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

} // namespace

// The one place where a kind's word becomes its value. The match is exact, so "Dark" or "darkflat"
// is refused; the exception spares callers from handling an unknown kind.
app::MasterKind MasterKindOf(const std::string& word) {
    if (word == "dark") {
        return app::MasterKind::Dark;
    }
    if (word == "flat") {
        return app::MasterKind::Flat;
    }
    if (word == "dark-flat") {
        return app::MasterKind::DarkFlat;
    }
    if (word == "bias") {
        return app::MasterKind::Bias;
    }
    throw std::invalid_argument("hvvm: a master kind is dark, flat, dark-flat or bias, not '" + word + "'");
}

namespace {

void WaitForMasters(Session& session) {
    app::MastersPanel& masters = *session.ViewModel.Masters();
    // Gives a search up to ten minutes, and throws after that so no command reports half-filled
    // lists. Settling follows so that work queued by the end of the search is done too.
    if (!session.WaitUntil([&] { return !masters.IsBusy(); }, std::chrono::minutes(10))) {
        throw std::runtime_error("hvvm: the masters search did not end");
    }
    session.Settle();
}

Json ChoicesJson(const app::MastersPanel& masters, app::MasterKind kind) {
    Json list = Json::array();
    for (const app::MasterChoice& choice : masters.Choices(kind)) {
        const auto path = choice.Path();
        // A choice without a file, such as one for using no master, has a null Path; Display still
        // tells it apart.
        list.push_back({{"Display", choice.Display},
                        {"Path", path ? Json(*path) : Json(nullptr)},
                        {"Recommended", choice.Recommended}});
    }
    return list;
}

// Null means that the selected choice has no file.
Json SelectedJson(const app::MastersPanel& masters, app::MasterKind kind) {
    const auto path = masters.Selected(kind).Path();
    return path ? Json(*path) : Json(nullptr);
}

Json OptionJson(const app::NightMastersRow& row, app::MasterKind kind) {
    const app::MasterOption& option = row.Chosen(kind);
    return {{"Display", Text(option.Display)}, {"Short", Text(option.Short)}};
}

// Finds the night by its exact key. The row stays owned by the panel, so the commands look it up
// anew for each edit instead of holding on to it across a wait.
app::NightMastersRow& RowOf(app::MastersPanel& masters, const std::string& key) {
    for (const auto& row : masters.StackNights()) {
        if (row->KeyText() == key) {
            return *row;
        }
    }
    throw std::invalid_argument("hvvm: no night " + key + " on the stack card");
}

} // namespace

// Expects an idle panel: it reads the lists without waiting, so callers wait first.
Json MastersJson(Session& session) {
    const app::MastersPanel& masters = *session.ViewModel.Masters();
    return {{"DarkChoices", ChoicesJson(masters, app::MasterKind::Dark)},
            {"FlatChoices", ChoicesJson(masters, app::MasterKind::Flat)},
            {"DarkFlatChoices", ChoicesJson(masters, app::MasterKind::DarkFlat)},
            {"BiasChoices", ChoicesJson(masters, app::MasterKind::Bias)},
            {"SelectedDark", SelectedJson(masters, app::MasterKind::Dark)},
            {"SelectedFlat", SelectedJson(masters, app::MasterKind::Flat)},
            {"SelectedDarkFlat", SelectedJson(masters, app::MasterKind::DarkFlat)},
            {"SelectedBias", SelectedJson(masters, app::MasterKind::Bias)},
            {"MasterHint", Text(masters.MasterHint())},
            {"StackProblem", Text(session.ViewModel.Stack()->StackProblem())},
            {"StackIsMultiNight", masters.StackIsMultiNight()},
            {"FoundNear", masters.FoundNear()}};
}

Json RunStackMasters(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm stack-masters [--auto] [--find DIR] [--add dark|flat|dark-flat|bias PATH] "
                              "[--pick KIND PATH|none]";
    app::MastersPanel& masters = *session.ViewModel.Masters();
    // A search may still be running from before this command, and picking from its unfinished list
    // could miss a path.
    WaitForMasters(session);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--auto") {
            masters.AutoAssignMasters();
        } else if (args[i] == "--find" && i + 1 < args.size()) {
            masters.FindMasters(QString::fromStdString(args[++i]));
        } else if (args[i] == "--add" && i + 2 < args.size()) {
            // Both values are read relative to the flag, and i then moves onto the last one. For
            // "--add dark d.fit --auto", i goes from 0 to 2 and the loop's step brings it to
            // "--auto" at 3. A flag with too few values falls through to the usage error.
            const app::MasterKind kind = MasterKindOf(args[i + 1]);
            masters.AddMaster(static_cast<int>(kind), QString::fromStdString(args[i + 2]));
            i += 2;
        } else if (args[i] == "--pick" && i + 2 < args.size()) {
            const app::MasterKind kind = MasterKindOf(args[i + 1]);
            const std::string& path = args[i + 2];
            // "none" is passed as an empty optional, which asks for the choice without a file. A
            // path must already be in the list; a file not yet there has to be brought in with
            // --add or --find first.
            if (!masters.PickPath(kind, path == "none" ? std::nullopt : std::optional(path))) {
                throw std::invalid_argument("hvvm: the " + args[i + 1] + " list has no " + path);
            }
            i += 2;
        } else {
            throw std::invalid_argument(usage);
        }
        // Inside the loop on purpose: "--find DIR --pick dark PATH" works only if the search has
        // ended before the pick.
        WaitForMasters(session);
    }
    return MastersJson(session);
}

// Gives the position of the first option that fits, or -1. With an automatic option, one without a
// file and one for d.fit, in that order, "auto" gives 0, "none" gives 1 and "d.fit" gives 2.
// "none" leaves out automatic options, since an automatic one may have no path either and would
// otherwise be taken for it. An option without a path never equals a path asked for.
int MasterOptionIndex(const std::vector<app::MasterOption>& options, const std::string& what) {
    for (std::size_t k = 0; k < options.size(); ++k) {
        const bool match = what == "auto"   ? options[k].Automatic
                           : what == "none" ? (!options[k].Automatic && !options[k].Path)
                                            : options[k].Path == what;
        if (match) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Checks the index before the pick, so the row is never handed -1 and the error can name the kind
// and the path.
void PickNightMaster(app::NightMastersRow& row, const std::string& kindWord, const std::string& what) {
    const app::MasterKind kind = MasterKindOf(kindWord);
    const int index = MasterOptionIndex(row.Options(kind), what);
    if (index < 0) {
        throw std::invalid_argument("hvvm: the night's " + kindWord + " list has no " + what);
    }
    row.Pick(static_cast<int>(kind), index);
}

// Takes the rows themselves and not the panel, so the stack card and the dialog's per-night window
// report nights in the same form.
Json NightRowsJson(const std::vector<std::unique_ptr<app::NightMastersRow>>& nights) {
    Json rows = Json::array();
    for (const auto& row : nights) {
        rows.push_back({{"NightKey", row->KeyText()},
                        {"Label", Text(row->Label())},
                        {"Detail", Text(row->Detail())},
                        {"Dark", OptionJson(*row, app::MasterKind::Dark)},
                        {"Flat", OptionJson(*row, app::MasterKind::Flat)},
                        {"DarkFlat", OptionJson(*row, app::MasterKind::DarkFlat)},
                        {"Bias", OptionJson(*row, app::MasterKind::Bias)},
                        {"Warning", Text(row->Warning())},
                        {"WarningShort", Text(row->WarningShort())},
                        {"Note", Text(row->Note())},
                        {"IsDone", row->IsDone()}});
    }
    return rows;
}

Json RunStackNights(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm stack-nights [--pick KEY KIND PATH|none|auto] [--copy KEY] [--find KEY DIR]";
    app::MastersPanel& masters = *session.ViewModel.Masters();
    WaitForMasters(session);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A pick needs the night, the kind and the option after the flag, hence i + 3. As with the
        // other edits, an error here leaves the edits before it in place.
        if (args[i] == "--pick" && i + 3 < args.size()) {
            PickNightMaster(RowOf(masters, args[i + 1]), args[i + 2], args[i + 3]);
            i += 3;
        } else if (args[i] == "--copy" && i + 1 < args.size()) {
            // The increment sits inside the lookup, so the key is read and passed over in one go.
            RowOf(masters, args[++i]).CopyPrevious();
        } else if (args[i] == "--find" && i + 2 < args.size()) {
            RowOf(masters, args[i + 1]).FindIn(QString::fromStdString(args[i + 2]));
            i += 2;
        } else {
            throw std::invalid_argument(usage);
        }
        WaitForMasters(session);
    }
    return {{"StackNights", NightRowsJson(masters.StackNights())},
            {"StackIsMultiNight", masters.StackIsMultiNight()},
            {"MasterHint", Text(masters.MasterHint())}};
}

} // namespace halvorn::hvvm
