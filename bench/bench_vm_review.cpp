// The workflow window's review at a pause: a star stretch review over the NGC 7023 stack (its first night's four
// frames, stacked here), the settings rendered again through the window's model until the new after picture is
// there, against the session's own render of the same settings in the same run, median of 5 each; the goal is at
// most 1.2 times the session's render. No star removal program runs here, so the stack stands for both the stars
// and the starless picture. The model's render is asked as "Update preview" asks it: the star stretch's own
// sliders belong to its editor, and an edit reaches the same render.
#include "support/BenchFolder.h"
#include "support/QtBench.h"

#include "edit/StarStretchOptions.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "workflow/EditorPlanes.h"
#include "workflow/StackNight.h"
#include "workflow/graph/StepTools.h"
#include "workflow/reviews/StarStretchReview.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;

constexpr double Goal = 1.2;
// An odd number, so that the median is a time that was really measured: the third of five in
// order.
constexpr int Runs = 5;

// Refuses every tool and gives its id as its name, so the workflow built here depends on no
// outside program.
class NoTools final : public StepTools {
public:
    bool CanRun(std::string_view) const override { return false; }
    std::string NameOf(std::string_view id) const override { return std::string(id); }
    std::string Missing(std::string_view) const override { return {}; }
};

// Picture and Stars are set together or stay null together, so a test of Picture covers both. The
// folder is a member because the stack file and the workflow's cache are kept in it for as long as
// the pictures are used.
struct Stack {
    bench::BenchFolder Folder{"vm-review"};
    std::shared_ptr<WorkPicture> Picture;
    std::shared_ptr<WorkPicture> Stars;
};

// The work hangs on the second static, which is initialised once: later calls return the same
// stack, and a missing data folder is not looked for again. In that case the pictures stay null,
// and callers have to test for it.
Stack& TheStack() {
    static Stack stack;
    static const bool made = [] {
        const fs::path data = fs::path(HALVORN_SHARED_DATA) / "osc-ngc7023";
        if (!fs::exists(data)) return false;
        StackNight::Request request;
        for (const auto& entry : fs::directory_iterator(data)) {
            if (entry.path().filename().string().find("_10.0s_") != std::string::npos) {
                request.Inputs.push_back(entry.path());
            }
        }
        // A directory iterator gives its entries in no particular order; sorting hands the frames
        // to the stacker in the same order on every run.
        std::sort(request.Inputs.begin(), request.Inputs.end());
        request.Out = stack.Folder.Path() / "ngc7023.fits";
        request.Options.UseGpu = false;
        StackNight::Run(request, nullptr, {}, nullptr, nullptr);
        // The planes are read back from the file that Run has just written, so the stacking has to
        // come first.
        BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(request.Out);
        stack.Picture = WorkPicture::Of("sky", planes.Planes, planes.Width, planes.Height, false);
        // The planes are moved only here, in their last use. The line above still needs them and
        // passes them unmoved, so the two lines cannot change places.
        stack.Stars = WorkPicture::Of("stars", std::move(planes.Planes), planes.Width, planes.Height, true);
        return true;
    }();
    (void)made;
    return stack;
}

// Takes a copy because nth_element reorders its input. The list must not be empty. For 9, 7, 30,
// 8, 7 the element at index 5 / 2 = 2 in order is 8, so a single slow run does not show; an even
// count gives the upper of the two middle values.
double Median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// Turns the event loop until the condition holds and returns false after five minutes. The
// condition is tested first, so one that already holds costs no wait. The pause of 200
// microseconds between tests is part of any time measured around this call.
bool Until(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Both lists stay empty when the benchmark gives up early, and PrintRatio tells by this that
// nothing was measured.
std::vector<double> ModelMs;
std::vector<double> SessionMs;

void BM_ModelAgainstSession(benchmark::State& state) {
    Stack& stack = TheStack();
    if (!stack.Picture) {
        state.SkipWithError("the NGC 7023 frames are not here");
        return;
    }
    // Locals are destroyed in reverse order, so the tools, declared first, outlive the workflow
    // and the model.
    NoTools tools;
    auto workflow = std::make_shared<Workflow>(tools);
    workflow->Id = "stars";
    workflow->Title = "Stars";
    workflow->ResultId = "result";
    workflow->Folder = stack.Folder.Path() / "cache";
    fs::create_directories(workflow->Folder);
    // Adds a node without inputs that hands out a ready picture on its port "main"; the edges
    // below name it by this id. The lambda holds its own shared pointer, which keeps the picture
    // alive as long as the node.
    const auto input = [&](const std::string& id, std::shared_ptr<WorkPicture> picture) {
        WorkNode node;
        node.Id = id;
        node.Title = id;
        node.Kind = NodeKind::Input;
        node.Run = [picture](NodeRun&, const StepOptions&) { return PictureMap{{"main", picture}}; };
        workflow->Nodes.push_back(std::move(node));
    };
    input("sky", stack.Picture);
    input("starsin", stack.Stars);
    WorkNode stretch;
    stretch.Id = "stretch";
    stretch.Title = "Stretch and saturate stars";
    stretch.Kind = NodeKind::Process;
    stretch.Options = StepOptions::Of(StarStretchReview::DefaultStretch());
    stretch.Review = "star-stretch";
    // The benchmark needs the run to stop before this step with its review open; the wait after
    // RunAll is for that pause.
    stretch.PauseBefore = true;
    stretch.SetInput("in", Edge{.From = "starsin", .Port = "main"});
    stretch.SetInput("sky", Edge{.From = "sky", .Port = "main"});
    // The step passes the sky on unchanged, because the review's render is what is measured and
    // not the step's own run.
    stretch.Run = [](NodeRun& run, const StepOptions&) { return PictureMap{{"main", run.Inputs.at("sky")}}; };
    workflow->Nodes.push_back(std::move(stretch));
    WorkNode result;
    result.Id = "result";
    result.Title = "Result";
    result.Kind = NodeKind::Result;
    result.SetInput("in", Edge{.From = "stretch", .Port = "main"});
    result.Run = [](NodeRun& run, const StepOptions&) { return PictureMap{{"main", run.Inputs.at("in")}}; };
    workflow->Nodes.push_back(std::move(result));

    app::QtServices services;
    app::WorkflowSetup setup;
    setup.Target = "NGC 7023";
    setup.Workflows.push_back(workflow);
    setup.TemporaryDirectory = stack.Folder.Path() / "cache";
    setup.TemporaryRoot = stack.Folder.Path();
    // Prepares the same kind of session as the peer below. The review's name is ignored, since
    // only one step of this workflow has a review.
    setup.OpenReview = [](const std::string&, const std::optional<std::string>&, const PictureMap& inputs,
                          std::stop_token token) -> std::unique_ptr<ReviewSession> {
        return StarStretchReview::Prepare(inputs, token);
    };
    app::WorkflowViewModel model(std::move(setup), services.Services());
    model.RunAll();
    // The review counts as open only with the run paused, no render under way and an after picture
    // there; the last test also catches a pause that came without a picture.
    if (!Until([&] { return model.Paused() && !model.ReviewWorking(); }) || model.ReviewAfter().isNull()) {
        state.SkipWithError("the review did not open");
        return;
    }
    // The keys must be those of the stretch node's inputs, and the settings below those of its
    // options, so that both sides render the same thing.
    const PictureMap inputs{{"in", stack.Stars}, {"sky", stack.Picture}};
    const auto session = StarStretchReview::Prepare(inputs, {});
    const StepOptions settings = StepOptions::Of(StarStretchReview::DefaultStretch());
    for (auto _ : state) {
        for (int run = 0; run < Runs; ++run) {
            auto started = std::chrono::steady_clock::now();
            model.UpdatePreview();
            // Until tests its condition before it turns the loop, so this time relies on
            // ReviewWorking being true once UpdatePreview returns.
            Until([&] { return !model.ReviewWorking(); });
            ModelMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            started = std::chrono::steady_clock::now();
            // Nothing else uses the rendered picture, and DoNotOptimize keeps the compiler from
            // dropping the work.
            benchmark::DoNotOptimize(session->Render(settings, {}, {}));
            SessionMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
    }
    // The run is still held at the review, so it is cancelled and waited for before the model and
    // the locals it was built from go away.
    model.Cancel();
    Until([&] { return !model.Busy(); });
}
BENCHMARK(BM_ModelAgainstSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const bench::BenchTimes&) {
    // Median needs at least one entry, so empty lists leave here. Past this point the stack's
    // picture exists, since times are only added after it was found. 55 ms against 50 ms is then
    // 1.10 times and met; 65 ms is 1.30 and not met.
    if (ModelMs.empty() || SessionMs.empty()) {
        fmt::print("star stretch review: not measured (the NGC 7023 frames are not here)\n");
        return;
    }
    const double model = Median(ModelMs);
    const double session = Median(SessionMs);
    fmt::print("star stretch review of the NGC 7023 stack ({} x {}): the model's new after picture {:.1f} ms, the "
               "session's own render {:.1f} ms, median of {}: {:.2f} times (goal at most {}): {}\n",
               TheStack().Picture->Width(), TheStack().Picture->Height(), model, session, Runs, model / session, Goal,
               model / session <= Goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunWithQt(argc, argv, [] { TheStack(); }, PrintRatio);
}
