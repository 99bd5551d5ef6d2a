/*
 * Finds and opens the star database at start, and installs one from a file or a download on a
 * background thread. InstallFromFile and Download differ only in the work they hand to Run, which
 * runs it, loads the result into the shared PlateSolving and passes the outcome to Finish. The
 * stop source m_stop exists from Run until Finish, and Cancel and the destructor use it to end the
 * work early. Callbacks check m_alive before touching the panel, since they can arrive after it is
 * gone.
 */
#include "viewmodels/sky/StarDatabasePanel.h"

#include "common/HttpClient.h"
#include "install/SolverDatabaseStore.h"
#include "workflow/PlateSolving.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr auto DatabaseFileName = "starsolve.vddb";
constexpr auto UnopenedInstall = "The installed star database could not be opened.";

// An empty variable counts as unset, so it cannot pass for an address or a path. The value is
// copied, as the pointer from getenv may not outlive a later change to the environment.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

bool IsFile(const fs::path& path) {
    // The overload with an error code does not throw; a missing file or a folder that cannot be
    // read simply gives false.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The version a file install records: the file's own date, as the user knows the file by it.
std::string FileVersion(const fs::path& path) {
    const QDateTime written = QFileInfo(QString::fromStdString(path.string())).lastModified();
    return "file " + written.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

} // namespace

StarDatabasePanel::Sources StarDatabasePanel::ProgramSources(const fs::path& programFolder) {
    Sources sources;
    // For a program in /opt/app/bin the second place is /opt/app/share/halvorn. The folder must
    // come without a trailing separator, because parent_path of "bin/" is "bin" itself and the
    // search would stay one level too low.
    sources.BesideProgram = {programFolder / DatabaseFileName,
                             programFolder.parent_path() / "share" / "halvorn" / DatabaseFileName};
    sources.DownloadAddress = Environment("HALVORN_STARDB_URL");
    if (const auto file = Environment("HALVORN_STARDB_FILE")) {
        sources.InstallAtStart = fs::path(*file);
    }
    return sources;
}

StarDatabasePanel::StarDatabasePanel(std::shared_ptr<PlateSolving> solving, fs::path storeFolder,
                                     AsyncRunner& runner, StatusReport status, Sources sources, QObject* parent)
    : QObject(parent), m_solving(std::move(solving)), m_store(std::move(storeFolder)), m_runner(runner), m_status(std::move(status)),
      m_sources(std::move(sources)) {}

StarDatabasePanel::~StarDatabasePanel() {
    *m_alive = false;
    if (m_stop) {
        m_stop->request_stop();
    }
}

// The store is tried first, so an installed database wins over one shipped beside the program. A
// file that does not open is passed over and the next is tried; false means none opened.
bool StarDatabasePanel::LoadAvailable(PlateSolving& solving, const SolverDatabaseStore& store,
                                      const std::vector<fs::path>& besideProgram) {
    if (solving.Load(store)) {
        return true;
    }
    for (const fs::path& path : besideProgram) {
        if (IsFile(path) && solving.LoadFile(path)) {
            return true;
        }
    }
    return false;
}

void StarDatabasePanel::LoadAtStart() {
    m_missing = !LoadAvailable(*m_solving, m_store, m_sources.BesideProgram);
    if (m_missing) {
        m_text = QString::fromLatin1(CanDownloadStarDatabase() ? DownloadPrompt : FilePrompt);
        // An installed file that does not open is kept for a re-install, and the user is told.
        if (IsFile(m_store.DatabasePath())) {
            m_status(QStringLiteral("The star database could not be opened: the file \"%1\" is damaged or not a "
                                    "star database.")
                         .arg(QString::fromStdString(m_store.DatabasePath().string())),
                     true);
        }
    }
    emit StarDbChanged();
    // The file named for installing at start is used only when no database opened, so it does not
    // replace a working one on each launch.
    if (m_missing && m_sources.InstallAtStart && IsFile(*m_sources.InstallAtStart)) {
        InstallFromFile(QString::fromStdString(m_sources.InstallAtStart->string()));
    }
}

bool StarDatabasePanel::IsAvailable() const {
    return m_solving->IsAvailable();
}

QString StarDatabasePanel::Version() const {
    const auto stamp = m_solving->Stamp();
    if (!stamp) {
        return {};
    }
    // The stamp starts with the solver's revision, which is cut off to leave the database's own
    // version. With a revision of 2 characters, a stamp of 12 leaves the last 10. The limit
    // matters for a stamp shorter than the revision, where substr would throw; it gives an empty
    // text instead.
    return QString::fromStdString(stamp->substr(std::min(stamp->size(), PlateSolving::Revision.size())));
}

void StarDatabasePanel::InstallFromFile(const QString& path) {
    if (IsStarDbBusy()) {
        return;
    }
    const fs::path source = path.toStdString();
    const std::string version = FileVersion(source);
    Run(
        [store = m_store, source, version](std::stop_token stop, const std::function<void(double)>& progress) {
            store.InstallFromFile(source, version, progress, stop);
        },
        false);
}

void StarDatabasePanel::Download() {
    if (IsStarDbBusy() || !m_sources.DownloadAddress) {
        return;
    }
    const std::string address = *m_sources.DownloadAddress;
    const std::string userAgent = m_sources.UserAgent;
    // The client is created inside the work, so the manifest and the files are both fetched off
    // the UI thread. The manifest has to come first, since it is what tells Install what to fetch.
    Run(
        [store = m_store, address, userAgent](std::stop_token stop, const std::function<void(double)>& progress) {
            const HttpClient client(HttpClient::Options{.UserAgent = userAgent});
            const auto listing = SolverDatabaseStore::FetchManifest(client, address, stop);
            store.Install(client, address, listing, progress, stop);
        },
        true);
}

void StarDatabasePanel::Cancel() {
    if (m_stop) {
        m_stop->request_stop();
    }
}

void StarDatabasePanel::Run(std::function<void(std::stop_token, const std::function<void(double)>&)> work,
                            bool download) {
    // The callers check that nothing is running before they come here; a second emplace would
    // replace the stop source and leave the earlier install without a way to cancel it.
    m_stop.emplace();
    // Clears what the previous download left, so the bar does not begin at its old end.
    SetProgress(0);
    emit StarDbChanged();
    // Progress comes from the installing thread; only the latest value matters on screen, so each is posted and
    // dropped once the panel is gone.
    const auto report = [this, alive = m_alive, runner = &m_runner, download](double value) {
        if (!download) {
            return; // the bar follows downloads; a file install shows only that it is busy
        }
        runner->Post([this, alive, value] {
            if (*alive) {
                SetProgress(value);
            }
        });
    };
    m_runner.StartLong<bool>(
        [work = std::move(work), report, solving = m_solving, store = m_store](std::stop_token stop) {
            // The store's folder may not exist before the first install; when it does, this call
            // changes nothing.
            fs::create_directories(store.Folder());
            work(stop, report);
            // The finished files replace the open database in one swap; a running solve ends on the old one.
            if (!solving->Load(store)) {
                // Files that arrived whole can still fail to open. Throwing keeps such an install
                // from returning true and being announced as installed.
                throw std::runtime_error(UnopenedInstall);
            }
            return true;
        },
        [this, alive = m_alive, download](Outcome<bool> outcome) {
            if (*alive) {
                Finish(outcome, download);
            }
        },
        m_stop->get_token());
}

void StarDatabasePanel::Finish(const Outcome<bool>& outcome, bool download) {
    // Reset before the signals and status messages, so a handler that runs during them finds the
    // install over.
    m_stop.reset();
    if (outcome.HasValue()) {
        m_missing = false;
        emit StarDbChanged();
        m_status(QStringLiteral("Star database installed."), false);
        // Installed is sent for a success alone and before InstallEnded, which follows success,
        // cancel and failure alike.
        emit Installed();
    } else {
        // The open database was never closed, but a failed swap leaves none: whatever is there is opened again.
        if (!m_solving->IsAvailable()) {
            LoadAvailable(*m_solving, m_store, m_sources.BesideProgram);
        }
        emit StarDbChanged();
        if (outcome.IsCancelled()) {
            m_status(download ? QStringLiteral("Star database download cancelled.")
                              : QStringLiteral("Star database install cancelled."),
                     false);
        } else {
            m_status(QStringLiteral("The star database could not be installed: ") +
                         QString::fromStdString(outcome.Error()),
                     true);
        }
    }
    emit InstallEnded();
}

void StarDatabasePanel::SetProgress(double value) {
    if (value == m_progress) {
        return;
    }
    m_progress = value;
    emit StarDbProgressChanged();
}

} // namespace halvorn::app
