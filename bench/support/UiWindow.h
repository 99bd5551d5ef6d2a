#pragma once

// The program's real main window for the benchmarks of its UI thread and frames, with the waits they share.
#include "support/BenchFolder.h"

#include "main/Shell.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "window/EditorOpener.h"
#include "window/EditorWindowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace halvorn::bench {

// Turns the event loop until `done` holds, for two minutes at most.
inline void WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// The first item of that name in the item tree.
inline QQuickItem* Named(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = Named(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The real window on empty user folders of its own, on the run's platform.
struct UiWindow {
    BenchFolder Home{"ui-window"};
    std::unique_ptr<app::AppSettings> Settings;
    std::unique_ptr<app::NightVision> Night;
    std::unique_ptr<app::Shell> Shell;

    UiWindow() {
        setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Home / "data").c_str(), 1);
        Settings = std::make_unique<app::AppSettings>();
        Night = std::make_unique<app::NightVision>(false);
        Shell = std::make_unique<app::Shell>(*Settings, *Night, app::MainViewModel::Startup{});
        if (!Shell->LoadMainWindow()) {
            throw std::runtime_error("the window did not load");
        }
    }

    app::MainViewModel& ViewModel() const { return Shell->ViewModel(); }
    QQuickWindow& View() const { return *Shell->MainWindow(); }
};

// Milliseconds from what `open` does in the main window to the editor window's first frame with the preview drawn,
// or -1 when none came. The editor stays open.
inline double TimeToFirstPreview(UiWindow& window, const std::function<void()>& open) {
    app::EditorOpener& opener = window.Shell->Editor();
    // Frames are heard through queued calls, which may still come once this returns: what they write outlives it.
    struct Heard {
        QElapsedTimer Clock;
        std::optional<double> Drawn;
        QMetaObject::Connection Frames;
    };
    const auto heard = std::make_shared<Heard>();
    const auto shown = QObject::connect(&opener, &app::EditorOpener::EditorShown, [&opener, heard] {
        heard->Frames = QObject::connect(
            opener.Window(), &QQuickWindow::frameSwapped, opener.Window(),
            [&opener, heard] {
                if (!heard->Drawn && opener.Controller() != nullptr &&
                    !opener.Controller()->Model()->View()->ShownPreview().isNull()) {
                    heard->Drawn = static_cast<double>(heard->Clock.nsecsElapsed()) / 1e6;
                }
            },
            Qt::QueuedConnection);
    });
    heard->Clock.start();
    open();
    WaitUntil([&] { return heard->Drawn.has_value(); });
    QObject::disconnect(shown);
    QObject::disconnect(heard->Frames);
    return heard->Drawn.value_or(-1);
}

// Closes the editor window, as its close button does, and waits until it is gone.
inline void CloseEditor(UiWindow& window) {
    app::EditorOpener& opener = window.Shell->Editor();
    if (QQuickWindow* editor = opener.Window()) {
        QPointer<QQuickWindow> closing(editor);
        editor->close();
        WaitUntil([&] { return closing.isNull() && !opener.IsOpen(); });
    }
}

// Frames of one window drawn on demand: each change is made, the window asked to draw, and the frame waited for
// (half a second at most: a scene that did not change draws no frame).
class FrameWaiter {
public:
    static constexpr int FrameWaitMs = 500;

    explicit FrameWaiter(QQuickWindow& window) : m_window(window), m_swapped(std::make_shared<bool>(false)) {
        // Swapped on the render thread, heard on the UI thread through a queued call, which may still come once the
        // waiter is gone: the flag it sets outlives the waiter.
        m_connection = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [swapped = m_swapped] { *swapped = true; },
            Qt::QueuedConnection);
    }
    ~FrameWaiter() { QObject::disconnect(m_connection); }
    FrameWaiter(const FrameWaiter&) = delete;
    FrameWaiter& operator=(const FrameWaiter&) = delete;

    // Milliseconds from the change to its frame on screen.
    double Show(const std::function<void()>& change = {}) {
        QElapsedTimer frame;
        frame.start();
        *m_swapped = false;
        if (change) {
            change();
        }
        m_window.update();
        QElapsedTimer waited;
        waited.start();
        while (!*m_swapped && waited.elapsed() < FrameWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        return static_cast<double>(frame.nsecsElapsed()) / 1e6;
    }

private:
    QQuickWindow& m_window;
    std::shared_ptr<bool> m_swapped;
    QMetaObject::Connection m_connection;
};

} // namespace halvorn::bench
