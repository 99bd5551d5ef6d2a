/*
 * Drives the build-up panel of the stack view and reports what it then shows as JSON. The commands
 * change the panel through its setters and read the answer back from the same panel, which belongs
 * to the session's view model and not to one command. A setter can return while the panel is still
 * busy, so the commands wait before they touch it and again after they change it. Text, marker,
 * steps and pictures are read only after that last wait.
 */
#include "Commands.h"
#include "EditorCommandParts.h"

#include "viewmodels/buildup/BuildUpPanel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/stack/StackPanel.h"

#include <QImage>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// JSON has no way to write NaN or infinity, so a noise figure that is not finite becomes null and
// its key stays in the step.
Json Finite(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json MarkerJson(const app::BuildUpPanel& panel) {
    const auto& marker = panel.CropMarker();
    // Without a marker the whole value is null, not an object with empty corners, so a reader must
    // test CropMarker itself before taking U0 from it.
    if (!marker) {
        return nullptr;
    }
    return {{"U0", marker->U0}, {"V0", marker->V0}, {"U1", marker->U1}, {"V1", marker->V1}};
}

Json StepsJson(const app::BuildUpPanel& panel) {
    Json steps = Json::array();
    for (const app::BuildUpPanel::StepFacts& step : panel.Facts()) {
        steps.push_back({{"Added", step.Added},
                         {"Final", step.Final},
                         {"Noise", Finite(step.Noise)},
                         {"SingleNoise", Finite(step.SingleNoise)},
                         {"IdealNoise", Finite(step.IdealNoise)},
                         {"Stars", step.Stars},
                         {"CropX", step.Crop.X},
                         {"CropY", step.Crop.Y},
                         {"CropWidth", step.Crop.Width},
                         {"CropHeight", step.Crop.Height},
                         {"HasPreview", step.HasPreview}});
    }
    return steps;
}

// Neither pointer is tested here, so the stack panel and its build-up panel must exist before a
// command calls this.
app::BuildUpPanel& PanelOf(Session& session) {
    return *session.ViewModel.Stack()->BuildUp();
}

// Waits for the panel's drawing and re-making to end.
void WaitForPanel(Session& session) {
    app::BuildUpPanel& panel = PanelOf(session);
    session.Settle();
    // A panel still busy when the limit runs out ends the command with an error, so no caller goes
    // on to read a half-drawn state.
    if (!session.WaitUntil([&] { return !panel.IsBusy(); }, IdleLimit)) {
        throw std::runtime_error("hvvm: the build-up did not finish drawing");
    }
    session.Settle();
}

// Only the two exact words pass: "On", "true" or "1" throw and do not count as off.
bool OnOff(const std::string& text) {
    if (text != "on" && text != "off") {
        throw std::invalid_argument("hvvm: --rejected is on or off, not '" + text + "'");
    }
    return text == "on";
}

} // namespace

Json BuildUpJson(Session& session) {
    WaitForPanel(session);
    const app::BuildUpPanel& panel = PanelOf(session);
    return {{"BuildUpVisible", panel.BuildUpVisible()},
            {"Count", panel.BuildUpCount()},
            {"Steps", StepsJson(panel)},
            {"KeptPreviewBytes", panel.KeptPreviewBytes()},
            {"CanShowRejected", panel.CanShowRejected()},
            {"CropMarker", MarkerJson(panel)}};
}

Json RunBuildUpFocus(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvvm buildup-focus U V");
    }
    app::BuildUpPanel& panel = PanelOf(session);
    WaitForPanel(session);
    panel.SetBuildUpFocus(Number(args[0]), Number(args[1]));
    // The new focus can set the panel drawing again, and the text, marker and steps returned below
    // have to belong to that focus.
    WaitForPanel(session);
    return {{"BuildUpText", Text(panel.BuildUpText())}, {"CropMarker", MarkerJson(panel)}, {"Steps", StepsJson(panel)}};
}

Json RunBuildUpShow(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm buildup-show N|last [--png OUT] [--crop-png OUT] [--rejected on|off] [--stretch 0|1|2]";
    if (args.empty()) {
        throw std::invalid_argument(usage);
    }
    app::BuildUpPanel& panel = PanelOf(session);
    WaitForPanel(session);
    // With no steps, "last" would stand for 0. Leaving here also keeps the range message further
    // down from offering steps 1 to 0.
    if (panel.BuildUpCount() == 0) {
        throw std::invalid_argument("hvvm: there is no build-up to show");
    }
    const auto options = Options(args, 1, {"--png", "--crop-png", "--rejected", "--stretch"});
    if (const auto rejected = options.find("--rejected"); rejected != options.end()) {
        panel.SetBuildUpShowRejected(OnOff(rejected->second));
    }
    if (const auto stretch = options.find("--stretch"); stretch != options.end()) {
        const int level = Integer(stretch->second);
        if (level < 0 || level > 2) {
            throw std::invalid_argument(usage);
        }
        panel.SetBuildUpStretchValue(level);
    }
    // N counts from 1. With five steps "last" gives 5, so the index is set to 5 while ShowStep,
    // which counts from 0, gets 4; 0 and 6 are refused.
    const int step = args[0] == "last" ? panel.BuildUpCount() : Integer(args[0]);
    if (step < 1 || step > panel.BuildUpCount()) {
        throw std::invalid_argument("hvvm: the build-up has steps 1 to " + std::to_string(panel.BuildUpCount()));
    }
    panel.SetBuildUpIndex(step);
    panel.ShowStep(step - 1);
    // The files are written after this wait, so that they show the chosen step with the settings
    // given above.
    WaitForPanel(session);
    if (const auto png = options.find("--png"); png != options.end()) {
        // The viewer shows the stack's own picture when the panel has none of its own.
        WritePng(panel.PictureShown() ? panel.Picture() : session.ViewModel.ShownStack()->Picture(), png->second);
    }
    if (const auto crop = options.find("--crop-png"); crop != options.end()) {
        WritePng(panel.BuildUpCrop(), crop->second);
    }
    return {{"BuildUpIndex", panel.BuildUpIndex()},
            {"BuildUpText", Text(panel.BuildUpText())},
            {"BuildUpStackLabel", Text(panel.BuildUpStackLabel())},
            {"BuildUpCleaner", Text(panel.BuildUpCleaner())},
            {"BuildUpStars", Text(panel.BuildUpStars())},
            {"BuildUpStarsGain", Text(panel.BuildUpStarsGain())},
            {"BuildUpExposure", Text(panel.BuildUpExposure())},
            {"BuildUpStretchName", Text(panel.BuildUpStretchName())},
            {"BuildUpShowRejected", panel.BuildUpShowRejected()},
            {"PictureShown", panel.PictureShown()},
            {"CropMarker", MarkerJson(panel)}};
}

} // namespace halvorn::hvvm
