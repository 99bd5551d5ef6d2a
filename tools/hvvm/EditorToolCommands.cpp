/*
 * Runs the editor's sky, star and stamp commands and answers each with JSON. The star and sky
 * commands hand their asynchronous call to Watched, the first with an optional point to cancel at.
 * The stamp commands call the view model directly and answer with the editor's state. Picking and
 * stamping wait for the editor to be idle before they touch its canvas tools, so they do not act
 * on a picture that is still being worked on.
 */
#include "EditorCommandParts.h"
#include "EditorSession.h"

#include "viewmodels/editor/EditorViewModel.h"

#include <QPointF>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The editor's commands of the picture's sky, its stars from another picture and the stamp.
namespace halvorn::hvvm {
namespace {

// The longest wait between two points of a stroke.
constexpr int MostStrokeIntervalMs = 10000;

// None when the option was not given, which keeps "no cancelling" apart from a cancel at 0.
std::optional<double> CancelAt(const std::map<std::string, std::string>& options) {
    return options.contains("--cancel-at") ? std::optional<double>(Number(options.at("--cancel-at"))) : std::nullopt;
}

} // namespace

// stars-from INDEX|--file PATH [--cancel-at F], watched.
Json StarsFrom(Session& session, const Arguments& args) {
    if (args.empty()) {
        RefuseUsage();
    }
    const bool file = args[0] == "--file";
    // The options start after the picture choice: at index 2 behind --file PATH, at index 1 behind
    // a bare INDEX.
    const std::size_t fixed = file ? 2 : 1;
    // Refuses a lone --file, so args[1] exists when the path is read below.
    if (args.size() < fixed) {
        RefuseUsage();
    }
    const auto options = Options(args, fixed, {"--cancel-at"});
    const std::optional<double> cancelAt = CancelAt(options);
    app::EditorViewModel& editor = OpenEditor(session);
    if (file) {
        return Watched(session, editor, cancelAt,
                       [&] { editor.StarsFromFileAsync(QString::fromStdString(args[1])); });
    }
    const int index = Integer(args[0]);
    // Choices count from 0, so three of them take 0 to 2, and an editor without choices refuses
    // every index.
    if (index < 0 || index >= static_cast<int>(editor.Source().StarsChoices.size())) {
        throw std::invalid_argument(fmt::format("stars-from takes a choice of 0 to {}, not '{}'.",
                                                static_cast<int>(editor.Source().StarsChoices.size()) - 1, args[0]));
    }
    return Watched(session, editor, cancelAt, [&] { editor.StarsFromChoiceAsync(index); });
}

// pick-background X Y: the pick mode on, then the canvas's click at that picture pixel.
Json PickBackground(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        RefuseUsage();
    }
    const QPointF point(Number(args[0]), Number(args[1]));
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // The mode goes on only after the wait, once earlier work can no longer change the tools
    // underneath it.
    editor.CanvasTools()->SetPickingBackground(true);
    return Watched(session, editor, std::nullopt, [&] {
        // The mode is read back rather than assumed: when it did not stay on, no pick is started
        // and Watched runs a call that does nothing.
        if (editor.CanvasTools()->PickingBackground()) {
            editor.PickBackgroundAsync(point);
        }
    });
}

namespace {

// "x,y;x,y;..." as picture points.
std::vector<QPointF> StrokePoints(const std::string& text) {
    std::vector<QPointF> points;
    std::stringstream list(text);
    std::string pair;
    // A closing semicolon adds no point, so "1,2;" is one point. An empty part in the middle, as
    // in "1,2;;3,4", has no comma and is refused.
    while (std::getline(list, pair, ';')) {
        const std::size_t comma = pair.find(',');
        if (comma == std::string::npos) {
            throw std::invalid_argument(fmt::format("A stroke point is x,y, not '{}'.", pair));
        }
        points.emplace_back(Number(pair.substr(0, comma)), Number(pair.substr(comma + 1)));
    }
    // Reached with empty text, where the loop never runs. The stroke below relies on this check
    // when it takes points.front().
    if (points.empty()) {
        throw std::invalid_argument("A stroke needs at least one point.");
    }
    return points;
}

} // namespace

// The stamp's presses, strokes and settings: stamp-source X Y, stamp "x,y;..." [--interval MS], stamp-heal
// true|false, resize-stamp bigger|smaller. The tool is turned on first, as the window's S key does.
Json Stamp(Session& session, const Arguments& args, const std::string& what) {
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // These two settings return before SetStampActive, so they change the stamp without turning
    // the tool on.
    if (what == "stamp-heal" || what == "resize-stamp") {
        if (args.size() != 1) {
            RefuseUsage();
        }
        // first doubles as the value passed on: true for "true" or "bigger". second only tells the
        // other allowed word from a wrong one.
        const bool first = args[0] == (what == "stamp-heal" ? "true" : "bigger");
        const bool second = args[0] == (what == "stamp-heal" ? "false" : "smaller");
        if (!first && !second) {
            RefuseUsage();
        }
        if (what == "stamp-heal") {
            editor.SetStampHeal(first);
        } else {
            editor.ResizeStamp(first);
        }
        return State(session);
    }
    editor.CanvasTools()->SetStampActive(true);
    if (what == "stamp-source") {
        if (args.size() != 2) {
            RefuseUsage();
        }
        // The true marks the press that sets the source; a stroke's first press passes false.
        editor.StampStart(QPointF(Number(args[0]), Number(args[1])), true);
        return State(session);
    }
    if (args.empty()) {
        RefuseUsage();
    }
    // Points and interval are parsed in full before the first press, so a bad argument cannot
    // leave a stroke begun and not ended.
    const std::vector<QPointF> points = StrokePoints(args[0]);
    const auto options = Options(args, 1, {"--interval"});
    const int interval = options.contains("--interval") ? Integer(options.at("--interval")) : 0;
    if (interval < 0 || interval > MostStrokeIntervalMs) {
        throw std::invalid_argument(fmt::format("--interval takes 0 to {} ms.", MostStrokeIntervalMs));
    }
    // The longest the UI thread was held by one call of the stroke, for the stall checks.
    double longestMs = 0;
    // Keeps the longest single call, not the sum: calls of 2, 9 and 3 ms leave 9.
    const auto timed = [&longestMs](const auto& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start).count());
    };
    timed([&] { editor.StampStart(points.front(), false); });
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The pause stands outside timed, so it does not count as a held thread. It comes before
        // each point but the first: three points at 100 ms make two pauses.
        if (interval > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval);
            session.WaitUntil([&] { return std::chrono::steady_clock::now() >= until; }, IdleLimit);
        }
        timed([&] { editor.StampMove(points[i]); });
    }
    // Ends the stroke for a single point too, where the loop above makes no move at all.
    timed([&] { editor.StampEnd(); });
    Json state = State(session);
    state["Stroke"] = Json{{"Points", points.size()}, {"LongestCallMs", longestMs}};
    return state;
}

} // namespace halvorn::hvvm
