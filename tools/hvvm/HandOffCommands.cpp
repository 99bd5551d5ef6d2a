/*
 * Reports what the scanned sessions can be used for: their filter types, the colour pictures they
 * allow, the sources of a workflow and the targets that can be joined. Each command waits for the
 * scan to end and then asks the hand-offs or colour panel, turning its facts into JSON. Not all of
 * them merely read: a filter type can be stored, and the joined targets are set before the
 * workflow sources are gathered.
 */
#include "Commands.h"

#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "workflow/ColourOptions.h"

#include <chrono>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

// Gives a running scan up to 30 minutes and then throws, so no command goes on to read the panels
// while the scan still reports itself busy.
void WaitForScan(Session& session) {
    if (!session.WaitUntil([&] { return !session.ViewModel.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
}

// Takes the three words in lower case only, and throws for others instead of falling back to a
// type.
app::CameraFilterType ParseFilterType(const std::string& text) {
    if (text == "broadband") {
        return app::CameraFilterType::Broadband;
    }
    if (text == "haoiii") {
        return app::CameraFilterType::HaOiii;
    }
    if (text == "siioiii") {
        return app::CameraFilterType::SiiOiii;
    }
    throw std::invalid_argument("hvvm filter-types: the type is broadband, haoiii or siioiii, not " + text);
}

} // namespace

Json RunFilterTypes(Session& session, const Arguments& args) {
    WaitForScan(session);
    app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
    if (!args.empty()) {
        if (args.size() != 4 || args[0] != "--set") {
            throw std::invalid_argument("usage: hvvm filter-types [--set TARGET FILTER broadband|haoiii|siioiii]");
        }
        // The type's word is parsed before the store is called, so a wrong word changes nothing.
        // Storing comes before the listing, so the answer already shows the new type.
        handOffs.StoreFilterType(args[1], args[2], ParseFilterType(args[3]));
        session.Settle();
    }
    Json sessions = Json::array();
    for (const auto& facts : handOffs.FilterTypeFacts()) {
        // Role is an optional letter, turned into a one-letter string because a bare char would
        // become a number in JSON; without a role it is null.
        sessions.push_back({{"Key", facts.Key},
                            {"Role", facts.Role ? Json(std::string(1, *facts.Role)) : Json()},
                            {"DualBandKind", facts.DualBandKind},
                            {"FilterType", facts.FilterType},
                            {"ExposureLabel", facts.ExposureLabel},
                            {"BaseName", facts.BaseName}});
    }
    return {{"Sessions", sessions}};
}

} // namespace halvorn::hvvm

namespace halvorn::hvvm {
namespace {

// Rgb leaves the switch for the shared return at the end, so a value outside the four cases would
// read "Rgb" too.
std::string PaletteKey(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Lrgb:
        return "Lrgb";
    case ColourPalette::Hoo:
        return "Hoo";
    case ColourPalette::Sho:
        return "Sho";
    case ColourPalette::Rgb:
        break;
    }
    return "Rgb";
}

Json OptionJson(const ColourPictureOption& option) {
    Json sessions = Json::object();
    for (const auto& [role, facts] : *option.Sessions) {
        // JSON keys are strings, so the role's letter becomes a string of length one, here and for
        // the counts below.
        sessions[std::string(1, role)] = facts.Key;
    }
    Json matched = Json::object();
    for (const auto& [role, count] : ColourOptions::MatchedFrameCounts(option)) {
        matched[std::string(1, role)] = count;
    }
    const auto matchedDetail = ColourOptions::MatchedFramesDetail(option);
    // A missing matched-frames detail is written as null, which a reader can tell from an empty
    // text.
    return {{"Palette", PaletteKey(option.Palette)},
            {"Name", option.Name()},
            {"Target", option.Target},
            {"Sessions", sessions},
            {"AllFrames", option.AllFrames},
            {"HasRejected", option.HasRejected()},
            {"Detail", option.Detail()},
            {"MatchedFrameCounts", matched},
            {"MatchedFramesDetail", matchedDetail ? Json(*matchedDetail) : Json()}};
}

} // namespace

Json RunColourOptions(Session& session, const Arguments& args) {
    if (!args.empty() && (args.size() != 2 || args[0] != "--target")) {
        throw std::invalid_argument("usage: hvvm colour-options [--target T]");
    }
    WaitForScan(session);
    app::ColourPanel& colour = *session.ViewModel.Colour();
    // Rebuilds the panel's options after the scan, so the list read next belongs to the sessions
    // as they are now.
    colour.Refresh();
    const auto options = args.empty() ? colour.ColourOptions() : colour.ColourOptions(QString::fromStdString(args[1]));
    Json list = Json::array();
    for (const auto& option : options) {
        list.push_back(OptionJson(option));
    }
    // HasColourOptions is asked of the panel without the given target, so it can be true while
    // Options is empty.
    return {{"HasColourOptions", colour.HasColourOptions()}, {"Options", list}};
}

} // namespace halvorn::hvvm

namespace halvorn::hvvm {
namespace {

// Takes borrowed pointers and copies only the keys, so the result does not depend on the sessions
// living on.
Json KeysOf(const std::vector<const SessionFacts*>& sessions) {
    Json keys = Json::array();
    for (const SessionFacts* session : sessions) {
        keys.push_back(session->Key);
    }
    return keys;
}

// Splits a string of role letters into a list: "LRGB" becomes L, R, G and B.
Json LettersOf(const std::string& letters) {
    Json list = Json::array();
    for (const char letter : letters) {
        list.push_back(std::string(1, letter));
    }
    return list;
}

// The values after a flag up to the next flag.
std::vector<std::string> ValuesAfter(const Arguments& args, std::size_t& i) {
    std::vector<std::string> values;
    // Leaves i on the last value taken, so the caller's own ++i lands on the next flag. For
    // "--panels A B --join C" it starts at 0, takes A and B and stops at 2.
    while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
        values.push_back(args[++i]);
    }
    return values;
}

} // namespace

Json RunWorkflowSources(Session& session, const Arguments& args) {
    std::optional<std::string> target;
    std::vector<std::string> panels;
    // None when --join was not given, an empty list when it came without names; SetJoinedTargets
    // receives that difference.
    std::optional<std::vector<std::string>> joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --target in last place has no value and falls through to the usage error.
        if (args[i] == "--target" && i + 1 < args.size()) {
            target = args[++i];
        } else if (args[i] == "--panels") {
            panels = ValuesAfter(args, i);
        } else if (args[i] == "--join") {
            joined = ValuesAfter(args, i);
        } else {
            throw std::invalid_argument("usage: hvvm workflow-sources [--target T] [--panels T...] [--join T...]");
        }
    }
    WaitForScan(session);
    app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
    // Must come before the sources are gathered, as they are to reflect the joining. Without
    // --join it is still called, with none.
    handOffs.SetJoinedTargets(joined);
    // Kept in a local because the sources carry pointers to session facts; the list has to outlive
    // the reading of their keys.
    const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
    const auto sources = handOffs.WorkflowSourcesOf(facts, target, panels);
    // Refreshed first, since the answer about workflows depends on whether the panel has colour
    // options.
    session.ViewModel.Colour()->Refresh();
    const bool hasWorkflows = handOffs.HasWorkflows(session.ViewModel.Colour()->HasColourOptions());
    // Without sources the answer holds just a null Target and HasWorkflows, so a reader must look
    // at Target before the other fields.
    if (!sources) {
        return {{"Target", nullptr}, {"HasWorkflows", hasWorkflows}};
    }
    Json panelList = Json::array();
    for (const SiblingPanel& panel : sources->Panels) {
        panelList.push_back({{"Name", panel.Name}, {"Sessions", KeysOf(panel.Sessions)}});
    }
    return {{"Target", sources->Target},
            {"Sessions", KeysOf(sources->Sessions)},
            {"Roles", LettersOf(sources->Roles)},
            {"Broadband", KeysOf(sources->Broadband)},
            {"HaOiii", KeysOf(sources->HaOiii)},
            {"SiiOiii", KeysOf(sources->SiiOiii)},
            {"Panels", panelList},
            {"PanelRoles", LettersOf(sources->PanelRoles)},
            {"HasWorkflows", hasWorkflows},
            {"Existing", handOffs.ExistingWorkflowStacks(facts, target, panels)}};
}

} // namespace halvorn::hvvm

namespace halvorn::hvvm {

Json RunTargetsToJoin(Session& session, const Arguments& args) {
    // Checked before the wait, so a wrong call fails at once and not after a long scan.
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm targets-to-join TARGET");
    }
    WaitForScan(session);
    return {{"Targets", session.ViewModel.HandOffs()->TargetsToJoin(args[0])}};
}

} // namespace halvorn::hvvm
