#pragma once

#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/BulkCollection.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/projects/ProjectMenu.h"
#include "viewmodels/rail/ProjectCard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {

// The saved projects as the main window's library shows them (`Projects`): every project for the Projects view,
// the mosaic ones for the Mosaics view, both listed on the pool each time a view comes up (the newest listing
// wins); and what a card's click and menu do, in the library, the rail and on the start page. UI thread only.
class LibraryProjectsPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ProjectsRoot READ ProjectsRoot CONSTANT)
    Q_PROPERTY(QObject* LibraryProjects READ LibraryProjectsModel CONSTANT)
    Q_PROPERTY(bool HasLibraryProjects READ HasLibraryProjects NOTIFY ProjectsChanged)
    Q_PROPERTY(bool HasNoLibraryProjects READ HasNoLibraryProjects NOTIFY ProjectsChanged)
    Q_PROPERTY(QObject* MosaicProjects READ MosaicProjectsModel CONSTANT)
    Q_PROPERTY(bool HasMosaicProjects READ HasMosaicProjects NOTIFY ProjectsChanged)
    Q_PROPERTY(bool Refreshing READ Refreshing NOTIFY RefreshingChanged)

public:
    using Lister = std::function<std::vector<ProjectListing>()>;
    // Opens a project folder in the editor and hands back the message of a refusal, none once it opened.
    using Opener = std::function<void(const QString& folder, std::function<void(std::optional<QString>)> done)>;
    // Opens a folder in the desktop's file browser; false when nothing on this desktop opens folders.
    using FolderShower = std::function<bool(const QString& folder)>;

    struct Needs {
        ViewModelServices Services;
        StatusReport Status;
        std::filesystem::path Root;
        Lister List;
    };
    // What lives in the window: the editor, the mosaic stitcher, the projects window and the desktop's file
    // browser. Until given, those clicks and entries do nothing (a folder is not shown).
    struct Windows {
        Opener Open{};
        FolderShower ShowFolder{};
        std::function<void(const QStringList& panels)> Stitch{};
        std::function<void()> AllProjects{};
    };

    LibraryProjectsPanel(Needs needs, QObject* parent = nullptr);
    ~LibraryProjectsPanel() override;

    void SetWindows(Windows windows) { m_windows = std::move(windows); }

    QString ProjectsRoot() const { return QString::fromStdString(m_needs.Root.string()); }
    QObject* LibraryProjectsModel() const { return m_libraryModel; }
    QObject* MosaicProjectsModel() const { return m_mosaicModel; }
    const std::vector<ProjectCard*>& LibraryProjects() const { return m_cards; }
    std::vector<ProjectCard*> MosaicProjects() const;
    bool HasLibraryProjects() const { return !m_cards.empty(); }
    bool HasNoLibraryProjects() const { return m_cards.empty(); }
    bool HasMosaicProjects() const { return m_mosaicModel->Count() > 0; }
    bool Refreshing() const { return m_refreshing; }

    Q_INVOKABLE void RefreshLibraryProjectsAsync();

    // A card's click (its picture in the Projects view, the card in the Mosaics view, the rail's line and the start
    // page's card): "Opening the project <name>…", then the editor's refusal as an error.
    Q_INVOKABLE void OpenProjectCard(const QString& folder, const QString& name);
    // The menus: in the Projects view a listed card's (none for an index not listed); in the rail and on the start
    // page a project's by its folder, with its heading and "All projects…" (none for a folder not given).
    std::vector<MenuItem> LibraryMenuItems(int index);
    std::vector<MenuItem> CardMenuItems(const ProjectListing& project);
    // The same as menu models for the one pop-up, owned here until the next menu is asked for.
    Q_INVOKABLE halvorn::app::MenuModel* LibraryMenu(int index);
    Q_INVOKABLE halvorn::app::MenuModel* CardMenu(QObject* card);
    // "Open the folder": the root is made first when it is not there.
    Q_INVOKABLE void OpenRoot();
    // A folder in the file browser, or why not as an error.
    void ShowFolder(const QString& folder);

signals:
    void ProjectsChanged();
    void RefreshingChanged();

private:
    ProjectMenu::Needs MenuNeeds(bool withAllProjects);
    void OpenProject(const QString& folder);
    MenuModel* Keep(std::vector<MenuItem> items);

    Needs m_needs;
    Windows m_windows;
    AsyncRunner m_runner;
    std::vector<ProjectCard*> m_cards;
    BulkCollection<ProjectCard*>* m_libraryModel;
    BulkCollection<ProjectCard*>* m_mosaicModel;
    std::uint64_t m_generation = 0;
    bool m_refreshing = false;
    QPointer<MenuModel> m_menu;
    // Whether this panel still exists when an opening answers.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace halvorn::app
