/*
 * Drives the stack comparisons of the session's view model and answers with JSON. The blink, split
 * and difference commands switch something on the ComparePanel, then go through WaitForCompare, so
 * the reply describes finished work. The pair commands change StoredStacks directly and read the
 * pair back. State stays in the view model, so within one session a command starts from the pair
 * and the toggles the previous one left.
 */
#include "Commands.h"
#include "EditorCommandParts.h"

#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/stack/ComparePanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QImage>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace halvorn::hvvm {
namespace {

// Both flags must be clear in the same check, since a panel that is not comparing may still have a
// stack being read. Five minutes without that is an error, not a partial reply.
void WaitForCompare(Session& session) {
    app::ComparePanel& compare = *session.ViewModel.Compare();
    app::StoredStacks& stored = *session.ViewModel.Stored();
    if (!session.WaitUntil([&] { return !compare.IsComparing() && !stored.IsReading(); }, std::chrono::minutes(5))) {
        throw std::runtime_error("hvvm: the stacks were not compared");
    }
    session.Settle();
}

Json PairJson(Session& session) {
    const app::StoredStacks& stored = *session.ViewModel.Stored();
    return {{"StackBlinkA", stored.StackBlinkA()}, {"StackBlinkB", stored.StackBlinkB()}};
}

} // namespace

Json RunStackPair(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvvm stack-pair A B");
    }
    // Both numbers are parsed before the call, so a bad second word leaves the pair as it was.
    session.ViewModel.Stored()->SetBlinkPair(Integer(args[0]), Integer(args[1]));
    return PairJson(session);
}

Json RunStackSwap(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm stack-swap");
    }
    session.ViewModel.Stored()->SwapBlinkPair();
    return PairJson(session);
}

// Starts or stops blinking and records the stacks shown meanwhile. With --ticks 3 it waits for
// three changes of the shown stack; with --stop or no words ticks stays 0 and the wait's condition
// holds from the start.
Json RunStackBlink(Session& session, const Arguments& args) {
    app::ComparePanel& compare = *session.ViewModel.Compare();
    const app::ShownStackPanel& shown = *session.ViewModel.ShownStack();
    int ticks = 0;
    if (args.size() == 1 && args[0] == "--stop") {
        compare.StopStackBlink();
    } else if (args.empty() || (args.size() == 2 && args[0] == "--ticks")) {
        ticks = args.empty() ? 0 : Integer(args[1]);
        if (ticks < 0) {
            throw std::invalid_argument("hvvm: --ticks wants a whole number of 0 or more");
        }
        // Toggling a pair that already blinks would stop it.
        if (!compare.StackBlinking()) {
            compare.ToggleStackBlink();
        }
        WaitForCompare(session);
    } else {
        throw std::invalid_argument("usage: hvvm stack-blink [--ticks N | --stop]");
    }
    // The real timer ticks; each tick puts the other stack of the pair on screen.
    std::vector<int> sets;
    // Taken once the compare has settled, so the stack already on screen does not count as a
    // change.
    int last = shown.ShownStackSet();
    const auto connection = QObject::connect(&shown, &app::ShownStackPanel::ShownChanged, [&] {
        if (shown.StackShown() && shown.ShownStackSet() != last) {
            last = shown.ShownStackSet();
            sets.push_back(last);
        }
    });
    // One spare blink period and 30 seconds of slack: 4 ticks allow five periods plus 30 seconds.
    // Running out is no error; the reply lists the changes seen.
    const auto limit = std::chrono::milliseconds(app::ComparePanel::BlinkMilliseconds) * (ticks + 1) + std::chrono::seconds(30);
    session.WaitUntil([&] { return static_cast<int>(sets.size()) >= ticks || !compare.StackBlinking(); }, limit);
    // The slot refers to locals of this function, so it must be gone before the return.
    QObject::disconnect(connection);
    session.Settle();
    return {{"StackBlinking", compare.StackBlinking()},
            {"ShownSets", sets},
            {"Status", session.ViewModel.StatusBar()->Status().toStdString()}};
}

Json RunStackSplit(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm stack-split");
    }
    app::ComparePanel& compare = *session.ViewModel.Compare();
    // A toggle: the same command shows the split and takes it away, and StackSplitVisible tells
    // which.
    compare.ToggleStackSplit();
    WaitForCompare(session);
    return {{"StackSplitVisible", compare.StackSplitVisible()},
            {"StackSplitLeft", compare.StackSplitLeft().toStdString()},
            {"StackSplitRight", compare.StackSplitRight().toStdString()},
            {"StackSplitPosition", compare.StackSplitPosition()},
            {"Status", session.ViewModel.StatusBar()->Status().toStdString()}};
}

Json RunStackDiff(Session& session, const Arguments& args) {
    const auto options = Options(args, 0, {"--png"});
    app::ComparePanel& compare = *session.ViewModel.Compare();
    compare.ToggleStackDiff();
    WaitForCompare(session);
    // When the toggle has just hidden the difference there is no picture to write, and --png is
    // passed over.
    if (const auto png = options.find("--png"); png != options.end() && compare.StackDiffShown()) {
        WritePng(compare.DifferencePicture(), png->second);
    }
    // While no difference is shown, gain and sigma are null, so that 0 is not taken for a
    // measurement.
    return {{"Status", session.ViewModel.StatusBar()->Status().toStdString()},
            {"StackDiffShown", compare.StackDiffShown()},
            {"DifferenceNote", compare.StackDiffShown() ? compare.DifferenceNote().toStdString() : std::string()},
            {"Gain", compare.StackDiffShown() ? Json(compare.DifferenceGain()) : Json(nullptr)},
            {"Sigma", compare.StackDiffShown() ? Json(compare.DifferenceSigma()) : Json(nullptr)}};
}

Json RunStackCompare(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm stack-compare");
    }
    app::ComparePanel& compare = *session.ViewModel.Compare();
    compare.CompareStacks();
    // Watches IsComparingStacks, not the IsComparing flag of WaitForCompare, and allows ten
    // minutes instead of five.
    if (!session.WaitUntil([&] { return !compare.IsComparingStacks(); }, std::chrono::minutes(10))) {
        throw std::runtime_error("hvvm: the stacks were not measured");
    }
    session.Settle();
    return {{"StackComparison", compare.StackComparison().toStdString()},
            {"IsComparingStacks", compare.IsComparingStacks()},
            {"CanCompareStacks", compare.CanCompareStacks()}};
}

} // namespace halvorn::hvvm
