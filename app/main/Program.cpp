#include "main/Program.h"

#include "main/App.h"
#include "main/Shell.h"
#include "main/SingleInstance.h"
#include "services/AuthCallbackRouter.h"
#include "services/CrashReports.h"
#include "services/FileOpenRouter.h"
#include "services/GuardedApplication.h"
#include "services/NightVision.h"
#include "services/ProcessAge.h"
#include "services/StartOptions.h"
#include "settings/AppSettings.h"
#include "stacking/gpu/GpuHandOff.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/projects/ProjectListings.h"
#include "window/LaterParts.h"
#include "window/UiProbe.h"
#include "window/WorkflowOpener.h"
#include "workflow/FrameFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace halvorn::app {

namespace {

// Camera RAW files are frames in every listing of this program, the command line's included.
constexpr bool IncludeRaw = true;

// The path of this program's executable, or empty when it cannot be told (it was replaced while running).
std::filesystem::path ExecutablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error || !std::filesystem::is_regular_file(path, error) ? std::filesystem::path() : path;
}

// A later start hands over its first sign-in link, then its files; a start with neither sends nothing.
void HandOver(const SingleInstance& instance, const std::vector<std::string>& arguments,
              const FileOpenRouter::Files& files) {
    std::vector<std::string> items;
    const auto link = std::find_if(arguments.begin(), arguments.end(), AuthCallbackRouter::IsAuthCallback);
    if (link != arguments.end()) {
        items.push_back(*link);
    }
    for (const auto& file : files) {
        items.push_back(file.string());
    }
    if (!items.empty()) {
        instance.Forward(items);
    }
}

// The start-up measurement: the milliseconds from the process's start to the main window's first frame on the
// standard output; then, once the parts the start left out are made (or after a bound), the largest lateness of a
// 10 ms timer meanwhile (the UI thread's longest stall after the first frame); then the end of the run.
void QuitAfterFirstFrame(QQuickWindow& window) {
    constexpr int TickMs = 10;
    // What settles the window after its first frame: its later parts made, then a little idle time.
    constexpr int RestMs = 300;
    constexpr int LongestWaitMs = 20000;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, qApp,
        [&window] {
            std::printf("%.0f\n", ProcessAge::Milliseconds().value_or(-1));
            std::fflush(stdout);
            // The ticks' clock, the last tick, the largest lateness and when the later parts were all made.
            struct Watch {
                QElapsedTimer Clock;
                qint64 LastTickMs = 0;
                double LongestLateMs = 0;
                qint64 MadeAtMs = -1;
            };
            auto watch = std::make_shared<Watch>();
            watch->Clock.start();
            auto* tick = new QTimer(qApp);
            tick->setTimerType(Qt::PreciseTimer);
            tick->setInterval(TickMs);
            QObject::connect(tick, &QTimer::timeout, qApp, [&window, tick, watch] {
                const qint64 now = watch->Clock.elapsed();
                const auto lateMs = static_cast<double>(now - watch->LastTickMs - TickMs);
                watch->LongestLateMs = std::max(watch->LongestLateMs, lateMs);
                watch->LastTickMs = now;
                if (watch->MadeAtMs < 0 && LaterParts::AllMade(window)) {
                    watch->MadeAtMs = now;
                }
                if ((watch->MadeAtMs >= 0 && now - watch->MadeAtMs >= RestMs) || now >= LongestWaitMs) {
                    tick->stop();
                    std::printf("%.0f\n", watch->LongestLateMs);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                }
            });
            tick->start();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

int RunWindow(int argc, char* argv[], AppSettings& settings, const StartOptions& options, FileOpenRouter& files,
              AuthCallbackRouter& links, std::optional<std::string> lockErrorNote) {
    if (options.SoftwareRendering) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    // The application object exists first: from here on an error on the UI thread is reported and survived.
    GuardedApplication application(argc, argv);
    const NightVision night(options.NightVision);
    // The process's graphics card: its device is made on first use, and its stacks take turns.
    GpuHandOff gpu;
    App app(settings, night,
            {.IncludeRaw = IncludeRaw,
             .LockErrorNote = std::move(lockErrorNote),
             .ProgramPath = ExecutablePath(),
             .ListProjects = ProjectListings::Lister(ProjectStore::DefaultRoot()),
             .ProjectsFolder = QString::fromStdString(ProjectStore::DefaultRoot().string()),
             .Gpu = &gpu,
             .StarDbSources =
                 StarDatabasePanel::ProgramSources(QCoreApplication::applicationDirPath().toStdString())},
            files);
    if (!app.Ready()) {
        return EXIT_FAILURE;
    }
    Shell& shell = *app.GetShell();
    if (options.QuitAfterFirstFrame) {
        QuitAfterFirstFrame(*shell.MainWindow());
    }
    // Sign-in links (this start's own, or a later start's over the single-instance socket) complete the account's
    // sign-in; the window comes to the front when a browser sign-in completes (Wayland may only mark it urgent).
    PublishViewModel& publish = *shell.ViewModel().Publish();
    links.Subscribe([&publish](const std::string& link) { publish.OnAuthCallbackUrl(link); });
    QObject::connect(&publish, &PublishViewModel::RaiseWindowAsked, &publish, [&shell] {
        if (QQuickWindow* window = shell.MainWindow()) {
            if (window->windowStates() & Qt::WindowMinimized) {
                window->showNormal();
            }
            window->raise();
            window->requestActivate();
        }
    });
    // No link reaches the view model once the window is gone.
    struct Unsubscribe {
        AuthCallbackRouter& Links;
        ~Unsubscribe() { Links.Subscribe({}); }
    } unsubscribe{links};
    std::unique_ptr<UiProbe> probe;
    if (options.UiProbe) {
        probe = std::make_unique<UiProbe>(*options.UiProbe, shell.ViewModel());
        probe->WatchEditor(shell.Editor());
        probe->WatchWorkflow(shell.Workflow());
        probe->WatchMosaic(shell.Mosaic());
        probe->Watch(*shell.MainWindow());
    }
    return QGuiApplication::exec();
}

} // namespace

int Program::Main(int argc, char* argv[]) {
    // From here on an error nothing handles, on any thread, leaves a crash report for the next start to offer.
    CrashReports::Install();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The settings are read once, before any window exists; the shell hands this one record to whoever uses it.
    AppSettings settings = AppSettings::Load();
    const StartOptions options = StartOptions::From(arguments, settings.NightVision,
                                                    std::getenv(StartOptions::SoftwareRenderingVariable.data()));
    FileOpenRouter files{FrameFiles(IncludeRaw)};
    AuthCallbackRouter links;
    const auto openable = files.FilesIn(arguments);

    SingleInstance instance(files, links);
    if (!instance.Start()) {
        HandOver(instance, arguments, openable);
        return EXIT_SUCCESS;
    }
    if (const auto& problem = instance.Problem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
    }
    for (const auto& argument : arguments) {
        links.Dispatch(argument);
    }
    files.Dispatch(openable);
    const int exitCode = RunWindow(argc, argv, settings, options, files, links, instance.Problem());
    instance.Dispose();
    return exitCode;
}

} // namespace halvorn::app
