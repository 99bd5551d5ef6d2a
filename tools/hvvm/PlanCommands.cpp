/*
 * Plans when a target can be observed, shows and triggers the rail's context menu, and paints the
 * season chart to a PNG. The commands share one path: Parse splits the words into target, values
 * and switches, Now turns the optional moment into UTC, and WaitIdle lets the scan finish before
 * the view model is asked. Words are checked before that wait, so a usage mistake is reported at
 * once. A fixed --now makes the answer independent of the clock time at which the command runs.
 */
#include "Commands.h"

#include "common/InvariantNumber.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/report/paint/SeasonChartPainter.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

// The options of a command: "--name value" pairs and lone switches, after the target.
struct Options {
    std::string Target;
    // Keyed by the option's name with its dashes, such as "--now". A repeated option keeps its
    // last value.
    std::map<std::string, std::string> Values;
    std::vector<std::string> Switches;

    bool Has(const std::string& name) const { return std::ranges::find(Switches, name) != Switches.end(); }
};

Options Parse(const Arguments& args, const std::vector<std::string>& valued, const std::vector<std::string>& flags,
              const std::string& usage) {
    // The target has to come first. A leading word that starts with dashes is taken as a forgotten
    // target and refused.
    if (args.empty() || args[0].starts_with("--")) {
        throw std::invalid_argument(usage);
    }
    Options options{.Target = args[0], .Values = {}, .Switches = {}};
    for (std::size_t i = 1; i < args.size(); ++i) {
        // The next word is the value whatever it looks like, and the extra step keeps it from
        // being read as an option. A valued option at the very end matches neither branch and is
        // refused.
        if (std::ranges::find(valued, args[i]) != valued.end() && i + 1 < args.size()) {
            options.Values[args[i]] = args[i + 1];
            ++i;
        } else if (std::ranges::find(flags, args[i]) != flags.end()) {
            options.Switches.push_back(args[i]);
        } else {
            throw std::invalid_argument(usage);
        }
    }
    return options;
}

std::optional<UtcTime> Now(const Options& options, const std::string& usage) {
    const auto found = options.Values.find("--now");
    if (found == options.Values.end()) {
        // No value leaves the choice of moment to the view model, which differs from a bad --now:
        // that throws.
        return std::nullopt;
    }
    QDateTime moment = QDateTime::fromString(QString::fromStdString(found->second), Qt::ISODateWithMs);
    if (!moment.isValid()) {
        throw std::invalid_argument(usage + " (--now wants an ISO moment such as 2025-03-27T02:00:00Z)");
    }
    // setTimeZone keeps the clock reading and changes just the zone, so 02:00 without a zone
    // becomes 02:00 UTC on any machine. A moment with an offset skips this step and is converted:
    // 02:00+02:00 gives 00:00 UTC.
    if (moment.timeSpec() == Qt::LocalTime) {
        moment.setTimeZone(QTimeZone::utc()); // a moment without a zone is universal time
    }
    return std::chrono::time_point_cast<UtcTicks>(std::chrono::sys_time<std::chrono::milliseconds>(
        std::chrono::milliseconds(moment.toMSecsSinceEpoch())));
}

// Waits until the scan is done, so the plan is made from settled rows.
void WaitIdle(Session& session) {
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
}

// A missing time becomes null, so StartUtc and EndUtc are present for each night.
Json Moment(const std::optional<UtcTime>& time) {
    return time ? Json(UtcText(*time)) : Json(nullptr);
}

Json NightJson(const PlanNight& night) {
    return {{"Evening", DateText(night.Evening)}, {"DarkHours", night.DarkHours}, {"UpHours", night.UpHours},
            {"UsableHours", night.UsableHours},   {"StartUtc", Moment(night.StartUtc)},
            {"EndUtc", Moment(night.EndUtc)},     {"MoonLit", night.MoonLit},
            {"MoonUp", night.MoonUp}};
}

Json PlanJson(const app::TargetPlan& plan, bool all) {
    Json lines = Json::array();
    for (const app::PlanLine& line : plan.Lines()) {
        lines.push_back(
            {{"Label", line.Label.toStdString()}, {"Next", line.Next.toStdString()}, {"Detail", line.Detail.toStdString()}});
    }
    Json nights = Json::array();
    // Without --all the nights stop at ChartNightsAhead, or earlier if the plan has fewer.
    // NightCount below comes from the plan, not from the length of this shortened list.
    const std::size_t shown = all ? plan.Nights().size()
                                  : std::min<std::size_t>(plan.Nights().size(), app::TargetPlan::ChartNightsAhead);
    for (std::size_t i = 0; i < shown; ++i) {
        nights.push_back(NightJson(plan.Nights()[i]));
    }
    return {{"Target", plan.Target().toStdString()},
            {"Title", plan.Title().toStdString()},
            {"Lines", lines},
            {"Season", plan.Season().toStdString()},
            {"Basis", plan.Basis().toStdString()},
            {"GoodHours", plan.GoodHours()},
            {"NightCount", plan.NightCount()},
            {"Nights", nights}};
}

double Size(const Options& options, const std::string& name, const std::string& usage) {
    const auto found = options.Values.find(name);
    const std::optional<double> value =
        found == options.Values.end() ? std::nullopt : ParseInvariantDouble(found->second);
    // Handles an absent option, text that is not a number and a size out of range alike. Writing
    // !(value > 0) also refuses NaN, which "value <= 0" would let through. The upper limit keeps
    // the picture at 8192 by 8192 pixels, 256 MiB at four bytes each.
    if (!value || !(*value > 0) || *value > 8192) {
        throw std::invalid_argument(usage);
    }
    return *value;
}

} // namespace

Json RunPlan(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm plan TARGET [--now ISO] [--twice] [--all]";
    const Options options = Parse(args, {"--now"}, {"--twice", "--all"}, usage);
    const std::optional<UtcTime> now = Now(options, usage);
    WaitIdle(session);
    const QString target = QString::fromStdString(options.Target);
    const auto plan = session.ViewModel.HandOffs()->PlanFor(target, now);
    // Plan and Note exclude each other: one of them is null. A target without a plan is therefore
    // a normal answer and not an error.
    Json output = {{"Plan", plan ? PlanJson(*plan, options.Has("--all")) : Json(nullptr)},
                   {"Note", plan ? Json(nullptr) : Json(app::TargetPlan::MissingHeadersNote)}};
    if (options.Has("--twice")) {
        // Asks again with the same target and moment, to show whether the view model hands out the
        // same plan object. The first plan is still held here, so equal addresses mean the same
        // object and not reused memory. Without a plan the answer is false.
        const auto again = session.ViewModel.HandOffs()->PlanFor(target, now);
        output["SameObject"] = plan != nullptr && again.get() == plan.get();
    }
    return output;
}

Json RunRailMenu(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm rail-menu KEY [--now ISO] [--picked KEY...] [--choose TEXT]";
    // The picked lines are a list: they end at the next option.
    Arguments rest;
    std::vector<QString> pickedKeys;
    bool picking = false;
    // Parse takes one value for each option, so the picked keys are taken out first. "K --picked A
    // B --now T" gives the keys A and B and leaves "K --now T" for Parse. KEY has to stand before
    // --picked, or it would be collected as a picked line.
    for (const std::string& arg : args) {
        if (arg == "--picked") {
            picking = true;
        } else if (picking && !arg.starts_with("--")) {
            pickedKeys.push_back(QString::fromStdString(arg));
        } else {
            picking = false;
            rest.push_back(arg);
        }
    }
    const Options options = Parse(rest, {"--now", "--choose"}, {}, usage);
    const std::optional<UtcTime> now = Now(options, usage);
    WaitIdle(session);
    auto& vm = session.ViewModel;
    const auto nodes = vm.Rail()->RailItems()->AllNodes();
    const auto nodeOf = [&](const QString& key) {
        const auto node = std::ranges::find_if(nodes, [&](const app::RailNode* found) { return found->Key() == key; });
        // An unknown key throws, so the pointers passed to the menu below always come from the
        // rail's node list.
        if (node == nodes.end()) {
            throw std::invalid_argument("hvvm rail-menu: no rail node has the key " + key.toStdString());
        }
        return *node;
    };
    app::RailNode* node = nodeOf(QString::fromStdString(options.Target));
    std::vector<app::RailNode*> picked;
    for (const QString& key : pickedKeys) {
        // The order given on the command line is kept, and a key named twice is added twice.
        picked.push_back(nodeOf(key));
    }
    // The entries open no window here (hvvm shows none): they say which they would open.
    Json opened = nullptr;
    // The callbacks write to opened by reference. It stays null unless a triggered entry calls one
    // of them, so null in the answer means that no window would have opened.
    app::MenuModel* menu = vm.Rail()->RailMenuFor(
        node, picked,
        {.Plan = [&](const std::shared_ptr<app::TargetPlan>& plan) {
             opened = {{"Window", "plan"}, {"Target", plan ? plan->Target().toStdString() : ""}};
         },
         .Mosaic = [&] { opened = {{"Window", "mosaic"}}; },
         .Workflows = [&](const QString& target) { opened = {{"Window", "workflows"}, {"Target", target.toStdString()}}; }},
        now);
    // The items are listed before an entry is triggered, so they show the menu as it was built.
    Json output{{"Key", options.Target}, {"Label", node->Label().toStdString()}, {"Items", MenuItemsJson(*menu)}};
    if (const auto chosen = options.Values.find("--choose"); chosen != options.Values.end()) {
        const auto& items = menu->Items();
        // Takes the first item of kind Entry whose text matches exactly, letter case included.
        // Items of other kinds are passed over even if their text is the same.
        const auto entry = std::ranges::find_if(items, [&](const app::MenuItem& item) {
            return item.What == app::MenuItem::Kind::Entry && item.Text.toStdString() == chosen->second;
        });
        if (entry == items.end()) {
            throw std::invalid_argument("hvvm rail-menu: the menu has no entry " + chosen->second);
        }
        // A disabled entry is refused here, so the command does not trigger what a user could not
        // click.
        if (!entry->Enabled) {
            throw std::invalid_argument("hvvm rail-menu: the entry is disabled: " + chosen->second);
        }
        // The index is the position among all items, not just the entries: with an entry, a
        // separator and then the chosen entry, it is 2.
        menu->Trigger(static_cast<int>(entry - items.begin()));
        // Read after the trigger, because the chosen entry may be the one that changes the joined
        // targets.
        const auto& joined = vm.HandOffs()->JoinedTargets();
        output["Opened"] = opened;
        output["JoinedTargets"] = joined ? Json(*joined) : Json(nullptr);
    }
    return output;
}

Json RunSeasonChart(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm season-chart TARGET --width W --height H [--now ISO] --png OUT";
    const Options options = Parse(args, {"--width", "--height", "--now", "--png"}, {}, usage);
    const double width = Size(options, "--width", usage);
    const double height = Size(options, "--height", usage);
    if (!options.Values.contains("--png")) {
        throw std::invalid_argument(usage);
    }
    const std::optional<UtcTime> now = Now(options, usage);
    WaitIdle(session);
    const auto plan = session.ViewModel.HandOffs()->PlanFor(QString::fromStdString(options.Target), now);
    // Pixels are whole, so the size is rounded up: 300.5 becomes 301. The painter below still gets
    // 300.5, so the layout follows the size asked for and nothing is cut off at the edge.
    QImage picture(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)),
                   QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so parts that are not painted would show random pixels
    // without this fill.
    picture.fill(Qt::transparent);
    std::optional<app::SeasonChartPainter::Drawn> drawn;
    {
        // The inner block ends the painter before the picture is saved, since a QImage should not
        // be read while a painter is still active on it.
        QPainter painter(&picture);
        // The plan may be null here, and it is passed on as a null pointer. An empty result means
        // that no chart was drawn.
        drawn = app::SeasonChartPainter::Paint(painter, QSizeF(width, height), plan.get(),
                                               session.ViewModel.Report()->Ink());
    }
    // The PNG is written in both cases, so the output file exists even when Drawn is false.
    SavePng(picture, options.Values.at("--png"));
    if (!drawn) {
        // Has the same keys as the full answer, with null or an empty list, so readers need no
        // separate case for missing keys.
        return {{"Drawn", false}, {"Scale", nullptr}, {"ColumnWidth", nullptr}, {"Baseline", nullptr},
                {"GoodLineY", nullptr}, {"MonthTicks", Json::array()}};
    }
    Json ticks = Json::array();
    for (const auto& tick : drawn->MonthTicks) {
        // A tick without text keeps its place with a null label, so the ticks can still be matched
        // by night and x position.
        ticks.push_back({{"Night", tick.Night},
                         {"X", tick.X},
                         {"Label", tick.Label ? Json(tick.Label->toStdString()) : Json(nullptr)}});
    }
    return {{"Drawn", true},
            {"Scale", drawn->Scale},
            {"ColumnWidth", drawn->ColumnWidth},
            {"Baseline", drawn->Baseline},
            {"GoodLineY", drawn->GoodLineY},
            {"MonthTicks", ticks}};
}

} // namespace halvorn::hvvm
