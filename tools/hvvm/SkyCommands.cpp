/*
 * Drives the sky panel of the run's view model from command-line words and answers with JSON read
 * back from that panel. Options act on the panel as they are parsed, so when a later word is
 * refused with std::invalid_argument the earlier changes stay. The commands let queued work run
 * before they touch the panel and again before they build the reply, because setters and measuring
 * may leave work in the event loop.
 */
#include "Commands.h"

#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/sky/SkyColourSetting.h"

#include <algorithm>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

// Bounds the reply: of 35 detected stars the first 20 are listed.
constexpr std::size_t DetectedListed = 20;

// Accepts exactly the two lower-case words; "On", "1" or "true" throw with the caller's usage line
// as the message.
bool OnOff(const std::string& value, const std::string& usage) {
    if (value != "on" && value != "off") {
        throw std::invalid_argument(usage);
    }
    return value == "on";
}

// Takes the first `most` points in stored order, or all when there are fewer, so an empty vector
// gives an empty array and not null.
Json PointsJson(const std::vector<PixelPoint>& points, std::size_t most) {
    Json list = Json::array();
    for (std::size_t i = 0; i < std::min(most, points.size()); ++i) {
        list.push_back({{"X", points[i].X}, {"Y", points[i].Y}});
    }
    return list;
}

// Without annotations the three mark arrays stay empty and GridLines stays 0, so the reply has the
// same keys either way.
Json SkyJson(const app::SkyPanel& sky) {
    Json result{{"ShowSky", sky.ShowSky()},
                {"HasSkyData", sky.HasSkyData()},
                {"CanAnnotate", sky.CanAnnotate()},
                {"NeedsMeasuringForSky", sky.NeedsMeasuringForSky()},
                {"SkyBin", sky.SkyBin()},
                {"SkyHorizonOn", sky.SkyHorizonOn()},
                {"SkyHorizon", sky.SkyHorizon()},
                {"SkyHorizonText", sky.SkyHorizonText().toStdString()}};
    Json objects = Json::array();
    Json stars = Json::array();
    Json detected = Json::array();
    int grid = 0;
    if (const auto& annotations = sky.Annotations()) {
        // Marks in the annotations' own pixels: 0-based full-resolution pixels, rows counted as stored.
        for (const DsoMark& object : annotations->Objects) {
            objects.push_back(
                {{"Name", object.Label}, {"Kind", object.TypeName()}, {"X", object.X}, {"Y", object.Y}});
        }
        for (const StarMark& star : annotations->Stars) {
            stars.push_back({{"Name", star.Name}, {"X", star.X}, {"Y", star.Y}});
        }
        detected = PointsJson(annotations->Detected, DetectedListed);
        grid = static_cast<int>(annotations->Grid.size());
    }
    result["Objects"] = objects;
    result["NamedStars"] = stars;
    result["DetectedStars"] = detected;
    result["GridLines"] = grid;
    return result;
}

} // namespace

Json RunSky(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm sky [--show on|off] [--visible-only on|off] [--horizon on|off] [--horizon-height X]";
    app::SkyPanel& sky = *session.ViewModel.Sky();
    session.Settle();
    // Words are read in pairs. With three words the first pair is applied, then i = 2 finds no
    // partner and the usage text is thrown.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            throw std::invalid_argument(usage);
        }
        if (args[i] == "--show") {
            sky.SetShowSky(OnOff(args[i + 1], usage));
        } else if (args[i] == "--visible-only") {
            sky.SetSkyVisibleOnly(OnOff(args[i + 1], usage));
        } else if (args[i] == "--horizon") {
            sky.SetSkyHorizonOn(OnOff(args[i + 1], usage));
        } else if (args[i] == "--horizon-height") {
            sky.SetSkyHorizon(std::stod(args[i + 1]));
        } else {
            throw std::invalid_argument(usage);
        }
    }
    // A setter may have started a measurement, and reading the panel before it ends would report
    // the sky data from before it. The wait has the default limit of 60 seconds.
    session.WaitUntil([&] { return !sky.IsMeasuringForSky(); });
    session.Settle();
    return SkyJson(sky);
}

Json RunSkyStyle(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm sky-style [--font NAME] [--scale X] [--background X] [--colour KEY HEX|NAME|default] [--reset]";
    app::SkyPanel& sky = *session.ViewModel.Sky();
    session.Settle();
    // Options take no, one or two values, so each branch moves the index over its own values. They
    // act in order: "--font A --reset" resets after choosing the font, while "--reset --font A"
    // ends with A.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--reset") {
            sky.ResetSkyStyle();
        } else if (args[i] == "--font" && hasValue) {
            sky.SetSkyFont(QString::fromStdString(args[++i]));
        } else if (args[i] == "--scale" && hasValue) {
            sky.SetSkyTextScale(std::stod(args[++i]));
        } else if (args[i] == "--background" && hasValue) {
            sky.SetSkyLabelBackground(std::stod(args[++i]));
        } else if (args[i] == "--colour" && i + 2 < args.size()) {
            const std::string key = args[++i];
            const std::string colour = args[++i];
            const auto& settings = sky.ColourSettings();
            // The key must equal a layer's Key exactly. An unknown key, like a colour that Choose
            // refuses below, ends the command before a reply is built.
            const auto found = std::ranges::find_if(
                settings, [&](const app::SkyColourSetting* setting) { return setting->Layer().Key == key; });
            if (found == settings.end()) {
                throw std::invalid_argument("no annotation layer \"" + key + "\"");
            }
            if (!(*found)->Choose(QString::fromStdString(colour))) {
                throw std::invalid_argument("no colour \"" + colour + "\" among the choices of \"" + key + "\"");
            }
        } else {
            throw std::invalid_argument(usage);
        }
    }
    session.Settle();
    Json colours = Json::array();
    for (const app::SkyColourSetting* setting : sky.ColourSettings()) {
        colours.push_back({{"Key", setting->Layer().Key},
                           {"Label", setting->Layer().Label},
                           {"Selected", setting->Selected().toStdString()},
                           {"Hex", setting->SelectedHex()},
                           {"IsCustom", setting->IsCustom()}});
    }
    // SkyFontChoices carries how many fonts can be chosen, not their names.
    return {{"SkyFont", sky.SkyFont().toStdString()},
            {"SkyTextScale", sky.SkyTextScale()},
            {"SkyLabelBackground", sky.SkyLabelBackground()},
            {"SkyColourSettings", colours},
            {"SkyFontChoices", sky.SkyFontChoices().size()}};
}

Json RunSkySolveShown(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm sky-solve-shown");
    }
    app::MainViewModel& vm = session.ViewModel;
    app::SkyPanel& sky = *vm.Sky();
    session.Settle();
    // Measuring may still be going on when this call returns, so the status and HasSkyData are
    // read only after the wait and the settling.
    sky.MeasureShownForSky();
    session.WaitUntil([&] { return !sky.IsMeasuringForSky(); });
    session.Settle();
    return {{"Status", vm.StatusBar()->Status().toStdString()},
            {"IsError", vm.StatusBar()->IsError()},
            {"HasSkyData", sky.HasSkyData()}};
}

} // namespace halvorn::hvvm
