#include "main/App.h"

#include "main/Shell.h"
#include "stores/UriSchemeRegistrar.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace halvorn::app {

struct App::Inbox {
    std::mutex Lock;
    App* Target = nullptr;
};

App::App(AppSettings& settings, const NightVision& night, MainViewModel::Startup startup, FileOpenRouter& files,
         QObject* parent)
    : QObject(parent), m_settings(settings), m_night(night), m_startup(std::move(startup)), m_files(files),
      m_inbox(std::make_shared<Inbox>()) {
    m_inbox->Target = this;
}

App::~App() {
    {
        std::scoped_lock lock(m_inbox->Lock);
        m_inbox->Target = nullptr;
    }
    // Files arriving from now on (a later start while the program closes) are queued again, not delivered here.
    if (m_shell) {
        m_files.Subscribe({});
    }
}

bool App::Ready() {
    UriSchemeRegistrar::EnsureRegistered(m_startup.ProgramPath);
    m_shell = std::make_unique<Shell>(m_settings, m_night, m_startup);
    if (!m_shell->LoadMainWindow()) {
        return false;
    }
    m_files.Subscribe([inbox = m_inbox](const FileOpenRouter::Files& files) {
        std::scoped_lock lock(inbox->Lock);
        if (inbox->Target != nullptr) {
            inbox->Target->Deliver(files);
        }
    });
    return true;
}

void App::Deliver(const FileOpenRouter::Files& files) {
    QStringList paths;
    for (const auto& file : files) {
        paths << QString::fromStdString(file.string());
    }
    QMetaObject::invokeMethod(
        this, [this, paths] { Open(paths); }, Qt::QueuedConnection);
}

void App::Open(const QStringList& files) {
    QQuickWindow* window = m_shell ? m_shell->MainWindow() : nullptr;
    if (window == nullptr) {
        return;
    }
    if (window->windowStates() & Qt::WindowMinimized) {
        window->showNormal();
    }
    window->raise();
    window->requestActivate();
    // The desktop decides about the focus a moment later; a window it kept behind asks for attention instead.
    QTimer::singleShot(0, window, [window = QPointer<QQuickWindow>(window)] {
        if (window && !window->isActive()) {
            window->alert(0);
        }
    });
    // Named on the error output too (paths only: a sign-in link never comes this way), so that whoever started
    // the program sees what reached it.
    std::fputs(("Files to open: " + files.join("; ") + '\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    m_shell->ViewModel().Open()->OpenPaths(files);
}

} // namespace halvorn::app
