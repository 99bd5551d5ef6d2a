#pragma once

#include "services/FileOpenRouter.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <memory>

namespace halvorn::app {

struct AppSettings;
class NightVision;
class Shell;

// The running program's application side once the event loop exists: its ready step registers the sign-in link
// scheme, makes the main view model and the main window (through the shell), and subscribes the delivery of files
// from the command line and from later starts. Errors of the UI thread are already handled by the application
// object (GuardedApplication), which exists before this. UI thread only, except Deliver.
class App final : public QObject {
    Q_OBJECT
public:
    App(AppSettings& settings, const NightVision& night, MainViewModel::Startup startup, FileOpenRouter& files,
        QObject* parent = nullptr);
    ~App() override;

    // The ready step, in order: the link scheme for this program, the view model and the window, then the files:
    // those queued since the start are delivered now, once. False when the window could not be made (the reasons
    // went to the Qt message log); nothing is subscribed then.
    bool Ready();

    // The shell of the main window, or nullptr before Ready.
    Shell* GetShell() const { return m_shell.get(); }

    // The delivery of files, from any thread: on the UI thread the main window comes back from the task bar, is
    // brought to the front (the taskbar entry asks for attention where the desktop refuses the focus), and the
    // view model opens the files.
    void Deliver(const FileOpenRouter::Files& files);

private:
    // Where the router's handler finds this object; emptied when it goes, so a late delivery from the listener's
    // thread posts nothing to a destroyed object.
    struct Inbox;

    void Open(const QStringList& files);

    AppSettings& m_settings;
    const NightVision& m_night;
    MainViewModel::Startup m_startup;
    FileOpenRouter& m_files;
    std::unique_ptr<Shell> m_shell;
    std::shared_ptr<Inbox> m_inbox;
};

} // namespace halvorn::app
