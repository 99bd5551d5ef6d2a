#pragma once

#include "install/SolverDatabaseStore.h"
#include "sync/ClientIdentity.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/StatusReport.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

// The star database the sky needs: opened at start from the store or from beside the program, and installed from
// a file the user picks or downloaded from the listing address, with progress and Cancel. An install fills the
// store while the open database stays in use, and only a finished one replaces it, so solves that run meanwhile
// never find the database gone; a cancelled or failed install leaves it as it was. UI thread only.
class StarDatabasePanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool StarDbMissing READ StarDbMissing NOTIFY StarDbChanged)
    Q_PROPERTY(bool HasStarDbPrompt READ HasStarDbPrompt NOTIFY StarDbChanged)
    Q_PROPERTY(QString StarDbText READ StarDbText NOTIFY StarDbChanged)
    Q_PROPERTY(bool CanDownloadStarDatabase READ CanDownloadStarDatabase CONSTANT)
    Q_PROPERTY(bool IsStarDbBusy READ IsStarDbBusy NOTIFY StarDbChanged)
    Q_PROPERTY(double StarDbProgress READ StarDbProgress NOTIFY StarDbProgressChanged)
    Q_PROPERTY(bool IsAvailable READ IsAvailable NOTIFY StarDbChanged)
    Q_PROPERTY(QString Version READ Version NOTIFY StarDbChanged)

public:
    struct Sources {
        // Database files tried in order when none is installed (beside the program, then the install's share).
        std::vector<std::filesystem::path> BesideProgram{};
        // The listing the download reads; none: no download is offered.
        std::optional<std::string> DownloadAddress{};
        // A file installed in the background when no database opened at start.
        std::optional<std::filesystem::path> InstallAtStart{};
        // The client's "User-Agent": the program names itself as it does to the observation-log service.
        std::string UserAgent = ClientIdentity::UserAgent();
    };

    static constexpr const char* DownloadPrompt =
        "The sky overlay and target checks need the star database - not installed.";
    static constexpr const char* FilePrompt =
        "This build has no star database, so the sky overlay and target checks are off - choose a file to install "
        "one.";

    // The sources as the program finds them: beside the program file and in the install's share folder, and the
    // environment's "HALVORN_STARDB_URL" and "HALVORN_STARDB_FILE".
    static Sources ProgramSources(const std::filesystem::path& programFolder);

    // The store folder is where installs go ("stardb" in the local data folder); the solving service is the
    // program's one, shared with everything that solves.
    StarDatabasePanel(std::shared_ptr<PlateSolving> solving, std::filesystem::path storeFolder, AsyncRunner& runner,
                      StatusReport status, Sources sources, QObject* parent = nullptr);
    ~StarDatabasePanel() override;

    // Opens the best database there is (the store's, then one beside the program); true when one is open.
    static bool LoadAvailable(PlateSolving& solving, const SolverDatabaseStore& store,
                              const std::vector<std::filesystem::path>& besideProgram);

    // The start: opens what is there, sets the prompt and starts the start-up file's install when none opened.
    void LoadAtStart();

    bool StarDbMissing() const { return m_missing; }
    bool HasStarDbPrompt() const { return m_missing; }
    const QString& StarDbText() const { return m_text; }
    bool CanDownloadStarDatabase() const { return m_sources.DownloadAddress.has_value(); }
    bool IsStarDbBusy() const { return m_stop.has_value(); }
    double StarDbProgress() const { return m_progress; }
    bool IsAvailable() const;
    const SolverDatabaseStore& Store() const { return m_store; }
    QString Version() const;

    // Either is dropped silently while an install runs.
    Q_INVOKABLE void InstallFromFile(const QString& path);
    // The file a dialog chose, as its address.
    Q_INVOKABLE void InstallFromFileUrl(const QUrl& file) { InstallFromFile(file.toLocalFile()); }
    Q_INVOKABLE void Download();
    Q_INVOKABLE void Cancel();

signals:
    void StarDbChanged();
    void StarDbProgressChanged();
    // A new database is open: the frames on screen can be solved with it.
    void Installed();
    // An install has ended, whatever its outcome.
    void InstallEnded();

private:
    void Run(std::function<void(std::stop_token, const std::function<void(double)>&)> work, bool download);
    void Finish(const Outcome<bool>& outcome, bool download);
    void SetProgress(double value);

    std::shared_ptr<PlateSolving> m_solving;
    SolverDatabaseStore m_store;
    AsyncRunner& m_runner;
    StatusReport m_status;
    Sources m_sources;
    bool m_missing = false;
    QString m_text;
    double m_progress = 0;
    std::optional<std::stop_source> m_stop;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace halvorn::app
