#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
class MainViewModel;
class NightVision;
struct AppSettings;
struct ViewModelServices;
} // namespace halvorn::app

namespace halvorn::hvvm {

struct EditorSession;
struct WorkflowSession;
struct MosaicSession;
struct CombineSession;
using Arguments = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// What every command works on: the one view model of the run, built as the program builds it.
struct Session {
    app::MainViewModel& ViewModel;
    app::AppSettings& Settings;
    const app::NightVision& Night;
    const app::ViewModelServices& Services;
    // The run's one editor, once "editor open" made it.
    std::shared_ptr<EditorSession> Editor{};
    // The run's one workflow window model, once "workflow open" made it.
    std::shared_ptr<WorkflowSession> Workflow{};
    // The run's one mosaic window model, once "mosaic open" made it.
    std::shared_ptr<MosaicSession> Mosaic{};
    // The run's one colour-picture window model, once "combine" made it.
    std::shared_ptr<CombineSession> Combine{};

    // Runs the event loop until the test holds or the time is up; whether it holds.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits at most 30 minutes for a run to end, cancelling it once its progress reaches `cancelAt` (when given);
    // the milliseconds from the cancel to the run's end, none without a cancel. Throws when the run does not end.
    std::optional<double> WaitForRun(const std::function<bool()>& running, const std::function<double()>& progress,
                                     const std::function<void()>& cancel, std::optional<double> cancelAt,
                                     const std::string& what);
    // Lets queued work (continuations, settings saves) run.
    void Settle();
};

} // namespace halvorn::hvvm
