#pragma once

#include "viewmodels/owner/MainViewModel.h"

#include "viewmodels/editor/EditorRecovery.h"
#include "viewmodels/records/ChosenMasters.h"

#include <QObject>

#include <map>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QQmlApplicationEngine;
class QQuickWindow;

namespace halvorn::app {

struct AppSettings;
class CombineOpener;
class EditorOpener;
class MosaicOpener;
class PlanOpener;
class ProjectsOpener;
class WorkflowOpener;
class MastersDialogOpener;
class MainViewController;
class NightVision;
class QtServices;

// Starts the program's user interface: names the application, fixes the Controls style so the window looks the
// same on every desktop, builds the main view model over the scan database with the program's services, and loads
// the main window from the Veldrin QML module with that view model and its view code (MainViewController).
// Closing the main window ends the application's event loop. The settings record is the program's one record,
// owned by its caller (main reads it at start, a test makes its own); the shell hands it by reference to the view
// models and stores it makes.
class Shell : public QObject {
    Q_OBJECT
public:
    Shell(AppSettings& settings, const NightVision& night, MainViewModel::Startup startup, QObject* parent = nullptr);
    ~Shell() override;

    // Loads the main window, restores its place and size and shows it; false when QML could not create it (the
    // reasons went to the Qt message log).
    bool LoadMainWindow();

    // The loaded main window, or nullptr before LoadMainWindow succeeded.
    QQuickWindow* MainWindow() const;
    QQmlApplicationEngine& Engine() const { return *m_engine; }
    MainViewModel& ViewModel() const { return *m_viewModel; }
    MainViewController& Controller() const { return *m_controller; }
    EditorOpener& Editor() const { return *m_editor; }
    MosaicOpener& Mosaic() const { return *m_mosaic; }
    PlanOpener& Plans() const { return *m_plans; }
    CombineOpener& Combine() const { return *m_combine; }
    ProjectsOpener& Projects() const { return *m_projects; }
    WorkflowOpener& Workflow() const { return *m_workflow; }
    MastersDialogOpener& MastersDialog() const { return *m_mastersDialog; }

private:
    void StitchAgain(const QStringList& panels);
    // Offers the unsaved work the first of these editors' recovery folders holds (a crash or a kill stopped the
    // program last time): "Restore" opens it in the editor, "Discard" removes it.
    void OfferRecovery(std::vector<std::filesystem::path> folders);
    void AskAboutRecovery(const std::filesystem::path& folder, const EditorRecovery::Left& left);
    // Opens the workflow window of a target (none: the selected frame's target), the other targets processed with
    // it; when the target has stored workflow stacks, asks first whether to start from them or stack again.
    void OpenWorkflows(const QString& target, const QStringList& targets);
    // Asks for the masters of the stacks the workflows still have to make (every stack with `restack`), when there
    // are any, then opens the window.
    void OpenWorkflows(const std::optional<std::string>& target, const std::vector<std::string>& panels, bool restack);
    // Opens the workflow window over inputs that stack on demand with the masters chosen per letter; the status says
    // why when it cannot.
    void OpenPreparedWorkflows(const std::optional<std::string>& target, const std::vector<std::string>& panels,
                               bool restack, std::optional<std::map<char, ChosenMasters>> masters);

    AppSettings& m_settings;
    // The main window has drawn its first frame.
    bool m_firstFrameDrawn = false;
    std::unique_ptr<QtServices> m_services;
    // Outlives the editor, whose solver reads it.
    std::shared_ptr<PlateSolving> m_solving;
    std::unique_ptr<MainViewModel> m_viewModel;
    std::unique_ptr<MainViewController> m_controller;
    // Made last and destroyed first: no binding outlives the objects it reads.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // The one editor window, made in the main window's engine.
    std::unique_ptr<EditorOpener> m_editor;
    // The one mosaic stitcher window, made in the same engine.
    std::unique_ptr<MosaicOpener> m_mosaic;
    // The plan windows, as many as asked for, made in the same engine.
    std::unique_ptr<PlanOpener> m_plans;
    std::unique_ptr<CombineOpener> m_combine;
    std::unique_ptr<ProjectsOpener> m_projects;
    // The one workflow window, made in the same engine.
    std::unique_ptr<WorkflowOpener> m_workflow;
    // The masters dialog asked before the workflow window opens.
    std::unique_ptr<MastersDialogOpener> m_mastersDialog;
};

} // namespace halvorn::app
