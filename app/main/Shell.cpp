#include "main/Shell.h"
#include "process/tools/ToolFolder.h"

#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "services/ProgramTools.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "stores/SyncPaths.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorRecovery.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/handoffs/RestackQuestion.h"
#include "viewmodels/projects/ProjectListings.h"
#include "viewmodels/prompts/PromptsPanel.h"
#include "viewmodels/report/planner/TargetPlan.h"
#include "viewmodels/workflow/PreparedSetup.h"
#include "window/CombineOpener.h"
#include "window/EditorOpener.h"
#include "window/LaterParts.h"
#include "window/ProjectsOpener.h"

#include <QDesktopServices>
#include <QUrl>
#include "window/MainViewController.h"
#include "window/MosaicOpener.h"
#include "window/PlanOpener.h"
#include "window/MastersDialogOpener.h"
#include "window/WindowIncubation.h"
#include "window/WorkflowOpener.h"
#include "window/Theme.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <chrono>

namespace halvorn::app {

namespace {

constexpr auto MainWindowUrl = "qrc:/Veldrin/qml/Main.qml";

// Fusion draws the same on every platform, so what the user sees does not depend on the desktop theme.
constexpr auto ControlsStyle = "Fusion";

} // namespace

Shell::Shell(AppSettings& settings, const NightVision& night, MainViewModel::Startup startup, QObject* parent)
    : QObject(parent), m_settings(settings) {
    QCoreApplication::setApplicationName(QStringLiteral("Veldrin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvorn"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // The style is fixed once per process, before the first window loads (a second shell, in tests, keeps it).
    if (QQuickStyle::name() != QLatin1String(ControlsStyle)) {
        QQuickStyle::setStyle(QString::fromLatin1(ControlsStyle));
    }
    m_services = std::make_unique<QtServices>(
        [](const std::exception_ptr& error) { CrashReports::ReportBackgroundError(error); });
    // One solving service for the window and the editor, so the database the window opens or installs is the
    // editor's too.
    if (!startup.Solving) {
        startup.Solving = std::make_shared<PlateSolving>();
    }
    m_solving = startup.Solving;
    m_viewModel = std::make_unique<MainViewModel>(settings, ScanCache::TryOpen(), m_services->Services(), night,
                                                  std::move(startup));
    m_controller = std::make_unique<MainViewController>(*m_viewModel, settings, *m_services);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The module lives in the program's resources (linked in statically), not in a folder beside the program.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    const auto* theme = new Theme(night, *m_engine);
    // Tooltips are one shared popup that takes the application's palette, not the window's.
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::ToolTipBase, theme->value(QStringLiteral("PanelBgBrush")).value<QColor>());
    palette.setColor(QPalette::ToolTipText, theme->value(QStringLiteral("TextPrimaryBrush")).value<QColor>());
    QGuiApplication::setPalette(palette);
    MainViewModel& viewModel = *m_viewModel;
    // Runs of outside tools that a killed session left (their processes and folders) go now, once the settings
    // have chosen the temporary folder; it is a listing of that folder when there are none.
    ToolFolder::ReclaimAbandoned();
    const EditorServices editorServices{
        .Services = m_services->Services(),
        .Saver = viewModel.Saver(),
        .Night = night,
        .Culture = viewModel.Culture(),
        .Tools = ProgramToolsOf(viewModel.Saver().Settings(), ProgramSearchRoots::FromEnvironment()),
        .Solver = std::make_shared<PictureSolving>(*m_solving),
        .CatalogueCache = SyncPaths::LocalDirectory().parent_path(),
        .RecoveryFolder = EditorRecovery::DefaultFolder("editor")};
    // The workflow window's editor keeps its own, so that both may hold unsaved work at once.
    EditorServices workflowEditorServices = editorServices;
    workflowEditorServices.RecoveryFolder = EditorRecovery::DefaultFolder("workflow-editor");
    m_editor = std::make_unique<EditorOpener>(
        *m_engine, editorServices,
        [&viewModel](const QString& text, bool isError) { viewModel.StatusBar()->SetStatus(text, isError); },
        [&viewModel] { return viewModel.Layout()->UiScale(); },
        [&viewModel](const QString& text) { viewModel.StatusBar()->Withdraw(text); });
    connect(m_viewModel.get(), &MainViewModel::EditorRequested, m_editor.get(), &EditorOpener::Request);
    OfferRecovery({*editorServices.RecoveryFolder, *workflowEditorServices.RecoveryFolder});
    connect(m_viewModel->Edit(), &EditPanel::EditAsked, m_editor.get(),
            [this] { m_editor->OnEditClicked(*m_viewModel->Edit()); });
    // The editor closes before the main window's closing shuts the view model down.
    connect(m_controller.get(), &MainViewController::Closing, m_editor.get(), &EditorOpener::CloseForQuit);
    // Unsaved edits are asked about, and a project save ends, before the main window's close goes ahead.
    m_controller->SetCloseGuard([this] {
        return m_editor->HoldQuit([this] {
            if (QQuickWindow* window = MainWindow()) {
                window->close();
            }
        });
    });
    // The stitcher solves panels without a solution with the window's star database, as the editor solves pictures.
    m_mosaic = std::make_unique<MosaicOpener>(
        *m_engine, [solver = editorServices.Solver] { return MosaicServices::ForProgram(solver); },
        [&viewModel](const QString& text, bool isError) { viewModel.StatusBar()->SetStatus(text, isError); },
        [&viewModel] { return viewModel.Layout()->UiScale(); },
        [this](std::function<EditorSource()> makeSource) { m_editor->Request(std::move(makeSource)); });
    connect(m_controller.get(), &MainViewController::ProjectRequested, m_editor.get(),
            [this](const QString& folder) { m_editor->RequestProject(folder); });
    const std::filesystem::path projectsRoot = ProjectStore::DefaultRoot();
    m_projects = std::make_unique<ProjectsOpener>(
        *m_engine, m_services->Services(),
        ProjectsViewModel::Needs{
            .Root = projectsRoot,
            .List = ProjectListings::Lister(projectsRoot),
            .Open = [this](const QString& folder, std::function<void(std::optional<QString>)> done) {
                m_editor->RequestProject(folder, std::move(done));
            },
            .ShowFolder = [](const QString& folder) {
                return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            },
            .Stitch = [this](const QStringList& panels) { StitchAgain(panels); }},
        [&viewModel] { return viewModel.Layout()->UiScale(); });
    connect(m_controller.get(), &MainViewController::ProjectsRequested, m_projects.get(),
            [this] { m_projects->Open(); });
    m_viewModel->Projects()->SetWindows(LibraryProjectsPanel::Windows{
        .Open = [this](const QString& folder, std::function<void(std::optional<QString>)> done) {
            m_editor->RequestProject(folder, std::move(done));
        },
        .ShowFolder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
        .Stitch = [this](const QStringList& panels) { StitchAgain(panels); },
        .AllProjects = [this] { m_projects->Open(); }});
    // A saved project shows in the start page's and the rail's lists, in the library and in an open projects
    // window.
    connect(m_editor.get(), &EditorOpener::ProjectSaved, m_viewModel.get(), [this] {
        m_viewModel->Rail()->RefreshProjectsAsync();
        m_viewModel->Projects()->RefreshLibraryProjectsAsync();
        m_projects->Refresh();
    });
    connect(m_controller.get(), &MainViewController::MosaicRequested, m_mosaic.get(),
            [this] { m_mosaic->Open({}, std::nullopt); });
    m_plans = std::make_unique<PlanOpener>(*m_engine, *viewModel.Report(),
                                           [&viewModel] { return viewModel.Layout()->UiScale(); });
    connect(m_controller.get(), &MainViewController::PlanRequested, m_plans.get(),
            [this](std::shared_ptr<TargetPlan> plan) { m_plans->Open(std::move(plan)); });
    m_viewModel->MosaicsView()->SetMosaicOpener(
        [this](std::vector<std::string> files, std::optional<MosaicRecipe> recipe) {
            m_mosaic->Open(std::move(files), std::move(recipe));
        });
    // A mosaic stitched while the Mosaics view shows is listed when the stitcher closes, and again once its recipe
    // and picture are written (the write may end after the window closed).
    const auto refreshMosaics = [this] {
        if (m_viewModel->Frames()->IsMosaicsView()) {
            m_viewModel->Mosaics()->RefreshMosaics();
        }
    };
    connect(m_mosaic.get(), &MosaicOpener::MosaicClosed, this, refreshMosaics);
    connect(m_mosaic.get(), &MosaicOpener::RecipeSaved, this, refreshMosaics);
    m_combine = std::make_unique<CombineOpener>(
        *m_engine, *m_editor,
        CombineOpener::Needs{
            .Night = night,
            .Culture = viewModel.Culture(),
            .Status = [&viewModel](const QString& text, bool isError) { viewModel.StatusBar()->SetStatus(text, isError); },
            .Scale = [&viewModel] { return viewModel.Layout()->UiScale(); },
            .TemporaryDirectory = [&viewModel] { return viewModel.Edit()->TemporaryDirectory().toStdString(); },
            // Whatever became of the combination, the stacks ticked for it are done with.
            .Combined = [&viewModel] { viewModel.RailStacksList()->ClearTickedStacks(); }});
    connect(m_controller.get(), &MainViewController::CombineRequested, m_combine.get(),
            [this](const QStringList& paths) {
                std::vector<std::string> files;
                for (const QString& path : paths) {
                    files.push_back(path.toStdString());
                }
                m_combine->Open(std::move(files));
            });
    m_workflow = std::make_unique<WorkflowOpener>(
        *m_engine, m_services->Services(), workflowEditorServices,
        [&viewModel](const QString& text, bool isError) { viewModel.StatusBar()->SetStatus(text, isError); },
        [&viewModel] { return viewModel.Layout()->UiScale(); });
    m_mastersDialog =
        std::make_unique<MastersDialogOpener>(*m_engine, [&viewModel] { return viewModel.Layout()->UiScale(); });
    connect(m_controller.get(), &MainViewController::WorkflowsRequested, m_workflow.get(),
            [this](const QString& target, const QStringList& targets) { OpenWorkflows(target, targets); });
    // The stitcher's panels, by target, as one mosaic workflow: the first names the target, all are its panels.
    m_mosaic->SetWorkflowOpener([this](const std::vector<std::string>& names) {
        m_viewModel->HandOffs()->SetJoinedTargets(std::nullopt);
        QStringList targets;
        for (const std::string& name : names) {
            targets.push_back(QString::fromStdString(name));
        }
        OpenWorkflows(targets.isEmpty() ? QString() : targets.front(), targets);
    });
    m_mosaic->SetSourceChoices([this] { return m_viewModel->HandOffs()->MosaicSourceChoices(); });
}

void Shell::OpenWorkflows(const QString& target, const QStringList& targets) {
    if (m_workflow->FrontIfOpen()) {
        return;
    }
    HandOffsPanel& handOffs = *m_viewModel->HandOffs();
    if (target.isEmpty() && targets.isEmpty()) {
        // The tool bar's button opens the selected target alone, whatever an earlier menu joined to it.
        handOffs.SetJoinedTargets(std::nullopt);
    }
    const std::optional<std::string> named =
        target.isEmpty() ? std::nullopt : std::optional(target.toStdString());
    std::vector<std::string> panels;
    for (const QString& other : targets) {
        panels.push_back(other.toStdString());
    }
    const std::optional<RestackQuestion> question =
        RestackQuestion::For(handOffs.ExistingWorkflowStacks(handOffs.SessionFactsOf(), named, panels));
    if (!question) {
        OpenWorkflows(named, panels, false);
        return;
    }
    question->Ask(*m_viewModel->Prompts(), [this, named, panels](bool restack) { OpenWorkflows(named, panels, restack); });
}

void Shell::OpenWorkflows(const std::optional<std::string>& named, const std::vector<std::string>& panels,
                          bool restack) {
    if (m_workflow->Window() != nullptr) {
        return;
    }
    HandOffsPanel& handOffs = *m_viewModel->HandOffs();
    std::vector<std::unique_ptr<WorkflowMastersRow>> rows = handOffs.WorkflowStacksToMake(named, restack, panels);
    if (rows.empty()) {
        OpenPreparedWorkflows(named, panels, restack, std::nullopt);
        return;
    }
    m_mastersDialog->Ask(handOffs, std::move(rows),
                         [this, named, panels, restack](std::optional<WorkflowMastersDialog::Answer> answer) {
                             // Cancelled, or another way opened the workflow window meanwhile.
                             if (answer && m_workflow->Window() == nullptr) {
                                 OpenPreparedWorkflows(named, panels, restack, std::move(answer));
                             }
                         });
}

void Shell::OpenPreparedWorkflows(const std::optional<std::string>& named, const std::vector<std::string>& panels,
                                  bool restack, std::optional<std::map<char, ChosenMasters>> masters) {
    HandOffsPanel& handOffs = *m_viewModel->HandOffs();
    WorkflowSetup setup;
    try {
        setup = PreparedSetup(handOffs, m_services->Services().Dispatcher, named, restack, masters, panels);
    } catch (const std::invalid_argument& error) {
        // No target or none of its stacks: the text says what to do.
        m_viewModel->StatusBar()->SetStatus(QString::fromUtf8(error.what()), true);
        return;
    } catch (const std::exception& error) {
        m_viewModel->StatusBar()->SetStatus(QStringLiteral("Workflow failed: ") + QString::fromUtf8(error.what()),
                                            true);
        return;
    }
    setup.ReportBackgroundError = [](const std::exception_ptr& error) { CrashReports::ReportBackgroundError(error); };
    m_workflow->Open(std::move(setup));
}

Shell::~Shell() {
    // The windows go first, then the view code and the view model (whose destructor stops its runs). What the main
    // window's QML still builds is finished first, so that it goes with the main window.
    if (QQuickWindow* main = MainWindow()) {
        QMetaObject::invokeMethod(main, "endMaking");
    }
    m_plans.reset();
    m_projects.reset();
    m_mastersDialog.reset();
    m_workflow.reset();
    m_combine.reset();
    m_mosaic.reset();
    if (m_editor->BuildingAhead()) {
        // The editor window being built ahead is finished, to go whole with the opener.
        WindowIncubation::FinishAll(*m_engine);
    }
    m_editor.reset();
    // What the engine still builds is finished before it goes.
    WindowIncubation::FinishAll(*m_engine);
    m_engine.reset();
    m_controller.reset();
    m_viewModel.reset();
}

// A mosaic project's kept panels in the Mosaic Stitcher, which does not stitch them until asked.
void Shell::OfferRecovery(std::vector<std::filesystem::path> folders) {
    QPointer<Shell> self(this);
    UiDispatcher& dispatcher = m_services->Services().Dispatcher;
    // The folders are read on the pool; the question is asked on the UI thread.
    m_services->Services().Pool.RunShort([self, folders = std::move(folders), &dispatcher] {
        for (const std::filesystem::path& folder : folders) {
            if (const std::optional<EditorRecovery::Left> left = EditorRecovery::Find(folder)) {
                dispatcher.Post([self, folder, left = *left] {
                    if (self) {
                        self->AskAboutRecovery(folder, left);
                    }
                });
                return;
            }
        }
    });
}

void Shell::AskAboutRecovery(const std::filesystem::path& folder, const EditorRecovery::Left& left) {
    PromptsPanel* prompts = m_viewModel->Prompts();
    if (prompts == nullptr) {
        return;
    }
    const QString title = left.Title.empty() ? QStringLiteral("a picture") : QString::fromStdString(left.Title);
    const QString saved =
        left.Saved ? QStringLiteral(", kept at ") +
                         QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(*left.Saved))
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                   : QString();
    prompts->RequestConfirm(
        QStringLiteral("Restore the unsaved picture?"),
        QStringLiteral("The program stopped while the editor held work that was not saved: %1, %2 step%3%4. "
                       "Restore opens the picture with its history in the editor; Discard removes it.")
            .arg(title, QString::number(left.Steps), left.Steps == 1 ? QString() : QStringLiteral("s"), saved),
        [this, folder] {
            m_editor->Request([folder, temporary = EditPanel::DefaultTemporaryDirectory()] {
                return EditorRecovery::Restore(folder, temporary);
            });
        },
        QStringLiteral("Restore"), false, QStringLiteral("Discard"),
        [this, folder] { m_services->Services().Pool.RunShort([folder] { EditorRecovery::Discard(folder); }); });
}

void Shell::StitchAgain(const QStringList& panels) {
    std::vector<std::string> files;
    for (const QString& panel : panels) {
        files.push_back(panel.toStdString());
    }
    m_mosaic->Open(std::move(files), std::nullopt);
}

bool Shell::LoadMainWindow() {
    m_engine->setInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(m_viewModel.get()))},
         {QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(m_controller.get()))}});
    m_engine->load(QUrl(QString::fromLatin1(MainWindowUrl)));
    QQuickWindow* window = MainWindow();
    if (window == nullptr) {
        return false;
    }
    m_controller->Attach(*window);
    LaterParts::StartAfterFirstFrame(*window);
    m_editor->SetOwner(window);
    // Edit… finds its window built: one is kept ahead from the first time the viewer shows a picture it can edit,
    // once the main window has drawn its first frame (whose start it must not hold back).
    const auto keepEditorAhead = [this] {
        if (m_firstFrameDrawn && m_viewModel->Edit()->CanEdit()) {
            m_editor->KeepOneAhead();
        }
    };
    connect(window, &QQuickWindow::frameSwapped, this, [this, keepEditorAhead] {
        m_firstFrameDrawn = true;
        keepEditorAhead();
    }, static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    connect(m_viewModel->Edit(), &EditPanel::CanEditChanged, this, keepEditorAhead);
    m_mosaic->SetOwner(window);
    m_plans->SetOwner(window);
    m_combine->SetOwner(window);
    m_projects->SetOwner(window);
    m_workflow->SetOwner(window);
    m_mastersDialog->SetOwner(window);
    return true;
}

QQuickWindow* Shell::MainWindow() const {
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

} // namespace halvorn::app
