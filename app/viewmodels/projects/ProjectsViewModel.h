#pragma once

#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/BulkCollection.h"
#include "viewmodels/rail/ProjectCard.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {

// The projects window: every project of the root as a card, newest saved first, and what its buttons do. The
// listing runs on the pool; a refresh asked for while one runs is dropped. UI thread only.
class ProjectsViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString RootText READ RootText CONSTANT)
    Q_PROPERTY(QString EmptyText READ EmptyText CONSTANT)
    Q_PROPERTY(bool EmptyTextVisible READ EmptyTextVisible NOTIFY CardsChanged)
    Q_PROPERTY(QString StatusText READ StatusText NOTIFY StatusTextChanged)
    Q_PROPERTY(QObject* Cards READ CardsModel CONSTANT)
    Q_PROPERTY(bool Refreshing READ Refreshing NOTIFY RefreshingChanged)

public:
    // Opens a project folder and hands back the message of a refusal, none on success.
    using Opener = std::function<void(const QString& folder, std::function<void(std::optional<QString>)> done)>;
    // Opens a folder in the desktop's file browser; false when nothing on this desktop opens folders.
    using FolderShower = std::function<bool(const QString& folder)>;
    // Hands panel files to the mosaic stitcher; empty for none.
    using Stitcher = std::function<void(const QStringList& files)>;

    struct Needs {
        std::filesystem::path Root;
        std::function<std::vector<ProjectListing>()> List;
        Opener Open;
        FolderShower ShowFolder;
        Stitcher Stitch{};
    };

    ProjectsViewModel(ViewModelServices services, Needs needs, QObject* parent = nullptr);
    ~ProjectsViewModel() override;

    QString RootText() const;
    static QString EmptyText();
    bool EmptyTextVisible() const {
        return !m_refreshing && m_cards.empty();
    }
    QString StatusText() const {
        return m_status;
    }
    bool Refreshing() const {
        return m_refreshing;
    }
    QObject* CardsModel() const {
        return m_cardsModel;
    }
    const std::vector<ProjectCard*>& Cards() const {
        return m_cards;
    }

    Q_INVOKABLE void RefreshAsync();
    Q_INVOKABLE void Open(int index);
    Q_INVOKABLE void Stitch(int index);
    Q_INVOKABLE void ShowFolder(int index);
    // "Open the folder": the root is made first when it is not there.
    Q_INVOKABLE void OpenRoot();

signals:
    void CardsChanged();
    void StatusTextChanged();
    void RefreshingChanged();

private:
    void SetStatus(const QString& text);
    void Show(const QString& folder);
    ProjectCard* CardAt(int index) const;

    Needs m_needs;
    AsyncRunner m_runner;
    std::vector<ProjectCard*> m_cards;
    BulkCollection<ProjectCard*>* m_cardsModel;
    QString m_status;
    bool m_refreshing = false;
    // Whether this model still exists when an opening answers.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace halvorn::app
