#include "WindowFixture.h"

#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/workflow/CountingWorkflow.h"
#include "window/CombineOpener.h"
#include "window/EditorOpener.h"
#include "window/MastersDialogOpener.h"
#include "window/MosaicOpener.h"
#include "window/ProjectsOpener.h"
#include "window/WorkflowOpener.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

using halvorn::testing::CountingWorkflow;

// When the program ends, the tool window closed a moment ago (or still being built) goes before the QML engine:
// nothing of it is left half made, which Qt would warn about, and no deletion of it runs once the engine has gone.
// Every warning fails a window test, so ending cleanly is the check.
enum class ToolWindow { Combine, Mosaic, Projects, Masters, Editor, EditorAhead, Workflow, Settings };

enum class Moment {
    BeingBuilt,        // the program ends while the window is still being built
    ClosedAsItIsShown, // the window is closed the moment it shows, its lists still being made, and the program ends
    KeptHidden,        // the window built ahead of its opening is kept hidden when the program ends
};

struct TeardownCase {
    const char* Name;
    ToolWindow Kind;
    Moment When;
};

EditorSource Sky() {
    LinearPicture picture{.Width = 120, .Height = 80};
    for (int p = 0; p < 3; ++p) {
        picture.Planes.emplace_back(std::size_t{120} * 80, 0.1f);
    }
    return EditorSource{.Title = "M 94", .Detail = "/night", .FileStem = "m94", .Picture = std::move(picture)};
}

// Outlives the shell, which the fixture destroys at the test's end as the program does once its main window has
// closed: no turn of the event loop comes between.
struct AfterTheEnd {
    ~AfterTheEnd() { EXPECT_TRUE(m_closed.isNull()) << "the closed window outlived the program's end"; }

    CountingWorkflow m_workflows;
    QPointer<QQuickWindow> m_closed;
};

class ToolWindowTeardownTest : protected AfterTheEnd,
                               public WindowFixture,
                               public ::testing::WithParamInterface<TeardownCase> {
protected:
    // Asks for the window as the program does.
    void Request(ToolWindow kind) {
        switch (kind) {
        case ToolWindow::Combine: {
            std::vector<std::string> files;
            for (const std::filesystem::directory_entry& entry :
                 std::filesystem::directory_iterator(WindowFrames::Folder())) {
                files.push_back(entry.path().string());
            }
            ASSERT_TRUE(Combine().Open(std::move(files)));
            break;
        }
        case ToolWindow::Mosaic:
            ASSERT_TRUE(Mosaic().Open({}, std::nullopt));
            break;
        case ToolWindow::Projects:
            Projects().Open();
            break;
        case ToolWindow::Masters:
            ASSERT_TRUE(MastersDialog().Ask(*ViewModel().HandOffs(), {}, [](auto) {}));
            break;
        case ToolWindow::Editor:
            Editor().Request([] { return Sky(); });
            break;
        case ToolWindow::EditorAhead:
            Editor().KeepOneAhead();
            break;
        case ToolWindow::Workflow:
            ASSERT_TRUE(Workflow().Open(m_workflows.Setup(2)));
            break;
        case ToolWindow::Settings:
            emit Controller().settingsRequested();
            break;
        }
    }

    // The window once shown; nullptr when none comes.
    QQuickWindow* Shown(ToolWindow kind) {
        if (kind == ToolWindow::Settings) {
            return ShownSettings();
        }
        QQuickWindow* shown = nullptr;
        WaitFor([&] {
            shown = ShownNow(kind);
            return shown != nullptr && shown->isVisible();
        });
        return shown;
    }

private:
    QQuickWindow* ShownNow(ToolWindow kind) {
        switch (kind) {
        case ToolWindow::Combine:
            return Combine().Window();
        case ToolWindow::Mosaic:
            return Mosaic().Window();
        case ToolWindow::Projects:
            return Projects().Window();
        case ToolWindow::Masters:
            return MastersDialog().Window();
        case ToolWindow::Editor:
            return Editor().Window();
        case ToolWindow::EditorAhead:
            break;
        case ToolWindow::Workflow:
            return Workflow().Window();
        case ToolWindow::Settings:
            break;
        }
        return nullptr;
    }
};

TEST_P(ToolWindowTeardownTest, TheProgramEndsWithoutAWindowLeftHalfMade) {
    const TeardownCase& c = GetParam();
    Request(c.Kind);
    if (c.When == Moment::BeingBuilt) {
        if (c.Kind == ToolWindow::Editor) {
            // The picture is made on the pool before the window's objects are built.
            ASSERT_TRUE(WaitFor([&] { return Editor().Building(); }));
        }
        if (c.Kind == ToolWindow::EditorAhead) {
            ASSERT_TRUE(WaitFor([&] { return Editor().BuildingAhead(); }));
        }
    } else if (c.When == Moment::KeptHidden) {
        ASSERT_TRUE(WaitFor([&] { return Editor().HasOneAhead(); }));
    } else {
        m_closed = Shown(c.Kind);
        ASSERT_NE(m_closed, nullptr) << TakeWarnings().join('\n').toStdString();
        m_closed->close();
    }
    // The program ends now: what the closing deferred is still waiting then.
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ToolWindowTeardownTest,
    ::testing::Values(TeardownCase{"CombineBeingBuilt", ToolWindow::Combine, Moment::BeingBuilt},
                      TeardownCase{"CombineClosed", ToolWindow::Combine, Moment::ClosedAsItIsShown},
                      TeardownCase{"MosaicBeingBuilt", ToolWindow::Mosaic, Moment::BeingBuilt},
                      TeardownCase{"MosaicClosed", ToolWindow::Mosaic, Moment::ClosedAsItIsShown},
                      TeardownCase{"ProjectsBeingBuilt", ToolWindow::Projects, Moment::BeingBuilt},
                      TeardownCase{"ProjectsClosed", ToolWindow::Projects, Moment::ClosedAsItIsShown},
                      TeardownCase{"MastersBeingBuilt", ToolWindow::Masters, Moment::BeingBuilt},
                      TeardownCase{"MastersClosed", ToolWindow::Masters, Moment::ClosedAsItIsShown},
                      TeardownCase{"EditorBeingBuilt", ToolWindow::Editor, Moment::BeingBuilt},
                      TeardownCase{"EditorClosed", ToolWindow::Editor, Moment::ClosedAsItIsShown},
                      TeardownCase{"EditorBeingBuiltAhead", ToolWindow::EditorAhead, Moment::BeingBuilt},
                      TeardownCase{"EditorKeptAhead", ToolWindow::EditorAhead, Moment::KeptHidden},
                      TeardownCase{"WorkflowBeingBuilt", ToolWindow::Workflow, Moment::BeingBuilt},
                      TeardownCase{"WorkflowClosed", ToolWindow::Workflow, Moment::ClosedAsItIsShown},
                      TeardownCase{"SettingsBeingBuilt", ToolWindow::Settings, Moment::BeingBuilt},
                      TeardownCase{"SettingsClosed", ToolWindow::Settings, Moment::ClosedAsItIsShown}),
    [](const ::testing::TestParamInfo<TeardownCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app::testing
