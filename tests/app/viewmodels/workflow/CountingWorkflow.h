/*
 * Provides a small workflow for tests whose steps do no real work but record that they ran. Make
 * chains the steps and Setup wraps one or more such workflows with their folders. The test and the
 * step bodies talk through maps guarded by m_lock, since a body may run on another thread. A test
 * marks a step with Fail or Hold before the run reaches it, waits with Until and lets held steps
 * go with Release. The maps are keyed by step id, so workflows made by one object share their
 * counts and marks.
 */
#pragma once

#include "common/OperationErrors.h"
#include "support/TempDir.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/workflow/WorkflowSetup.h"
#include "workflow/graph/StepTools.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace halvorn::testing {

// No outside tools at all.
class NoStepTools final : public StepTools {
public:
    bool CanRun(std::string_view) const override { return false; }
    std::string NameOf(std::string_view id) const override { return std::string(id); }
    std::string Missing(std::string_view id) const override { return std::string(id) + " is not here"; }
};

// A three-step workflow of stub steps, load → scale (optional) → result, whose bodies count their runs. A step may
// be told to fail, or to hold until the test lets it go (a long step, for cancelling), reporting a half-way
// progress first. The scratch folder lies inside a temporary root standing for the stack store's.
class CountingWorkflow {
public:
    CountingWorkflow() {
        // Creates the root as well, since the scratch folder lies inside it.
        std::filesystem::create_directories(Scratch());
    }

    std::filesystem::path Root() const { return m_dir.Path() / "store-temp"; }
    std::filesystem::path Scratch() const { return Root() / "M 31"; }

    int Runs(const std::string& id) {
        const std::scoped_lock lock(m_lock);
        // Looking up an unknown id adds it with 0, so a step that never ran reads as 0 runs.
        return m_runs[id];
    }
    void Fail(const std::string& id) {
        const std::scoped_lock lock(m_lock);
        // The mark is not taken back by Release, so later runs of the step fail too.
        m_failing[id] = true;
    }
    void Hold(const std::string& id) {
        const std::scoped_lock lock(m_lock);
        m_holding[id] = true;
    }
    void Release() {
        const std::scoped_lock lock(m_lock);
        // Lets go of the held steps together; there is no release for a single one.
        m_holding.clear();
    }
    // Turns true when the body begins and stays so. Waiting for it before cancelling makes sure
    // the step is really under way.
    bool Started(const std::string& id) {
        const std::scoped_lock lock(m_lock);
        return m_started[id];
    }

    // The step bodies capture this object, so the workflow must not run after it is gone.
    std::shared_ptr<Workflow> Make(const std::string& id, const std::string& title) {
        auto workflow = std::make_shared<Workflow>(m_tools);
        workflow->Id = id;
        workflow->Title = title;
        workflow->Summary = "Three steps";
        workflow->Needs = "a stack";
        workflow->ResultId = "result";
        workflow->Folder = Scratch() / id;
        workflow->Nodes.push_back(Step("load", "Load the stack", NodeKind::Input, ""));
        workflow->Nodes.push_back(Step("scale", "Scale it", NodeKind::Process, "load"));
        // Acts on the node pushed last, so it has to stay between "scale" and "result".
        workflow->Nodes.back().Optional = true;
        workflow->Nodes.push_back(Step("result", "Result", NodeKind::Result, "scale"));
        return workflow;
    }

    app::WorkflowSetup Setup(int workflows = 1) {
        app::WorkflowSetup setup;
        setup.Target = "M 31";
        for (int i = 0; i < workflows; ++i) {
            setup.Workflows.push_back(Make("flow" + std::to_string(i), "Workflow " + std::to_string(i)));
        }
        // Needs at least one workflow, as front on an empty vector is undefined. Setup(2) gives
        // flow0 and flow1 with flow0 recommended.
        setup.Workflows.front()->Recommended = true;
        setup.TemporaryDirectory = Scratch();
        setup.TemporaryRoot = Root();
        return setup;
    }

    app::ViewModelServices Services() { return m_services.Services(); }

    // Lets the event loop run until the condition holds; false when it did not within a generous bound.
    static bool Until(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is checked before the deadline, so one that already holds returns without
        // touching the event loop. After 20 seconds the wait gives up.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static std::size_t FilesIn(const std::filesystem::path& folder) {
        std::size_t count = 0;
        std::error_code error;
        // A folder that cannot be opened sets the error and counts as 0 instead of throwing.
        // Subfolders are entered but not counted themselves.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); ++it) {
            count += it->is_regular_file() ? 1 : 0;
        }
        return count;
    }

private:
    WorkNode Step(const std::string& id, const std::string& title, NodeKind kind, const std::string& from) {
        WorkNode node;
        node.Id = id;
        node.Title = title;
        node.Description = "Why " + id;
        node.Kind = kind;
        // The first step has no source and so gets no input. The others read the port "main", the
        // name under which each body returns its picture.
        if (!from.empty()) {
            node.SetInput("in", Edge{.From = from, .Port = "main"});
        }
        // The id is captured by copy because the parameter is a reference that ends with this
        // call, long before the body runs.
        node.Run = [this, id](NodeRun& run, const StepOptions&) {
            {
                // The lock covers just this block. Holding locks the same mutex below, and Release
                // needs it while a step waits, so keeping it longer would block both.
                const std::scoped_lock lock(m_lock);
                ++m_runs[id];
                m_started[id] = true;
                // The run is counted before this check, so a failing step still shows as started
                // and run.
                if (m_failing[id]) {
                    throw std::runtime_error("the stub broke");
                }
            }
            // A held step looks again about every 2 ms, reporting half-way progress and watching
            // for a stop request, which it answers by throwing Cancelled. A step that is not held
            // passes straight through without reporting progress.
            while (Holding(id)) {
                run.Progress(0.5);
                if (run.Token.stop_requested()) {
                    throw Cancelled("stopped");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // A 4 x 4 plane of 0.25 with a single pixel at 1, so the picture is not flat.
            std::vector<float> plane(16, 0.25f);
            plane[3] = 1;
            return PictureMap{{"main", WorkPicture::Of(id, {plane}, 4, 4, false)}};
        };
        return node;
    }

    bool Holding(const std::string& id) {
        const std::scoped_lock lock(m_lock);
        return m_holding[id];
    }

    TempDir m_dir;
    NoStepTools m_tools;
    std::mutex m_lock;
    std::map<std::string, int> m_runs;
    std::map<std::string, bool> m_failing;
    std::map<std::string, bool> m_holding;
    std::map<std::string, bool> m_started;
    // Last, so it is the first to go: it joins a run still going before the bodies' state goes away.
    app::QtServices m_services;
};

} // namespace halvorn::testing
