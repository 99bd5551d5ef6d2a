#include "window/MainViewController.h"

#include "settings/AppSettings.h"
#include "viewmodels/FrameRow.h"
#include "viewmodels/MainViewModel.h"
#include "window/ListBehaviour.h"
#include "window/MainKeyMap.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <vector>

namespace halvorn::app {

namespace {

// Only the X11 window system lets a program place its window; elsewhere the position is the system's choice.
bool CanPlaceWindows() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

std::vector<QRect> WorkAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    return areas;
}

MainKeyMap::Focus FocusOf(const QQuickItem* item) {
    if (item == nullptr) {
        return MainKeyMap::Focus::Other;
    }
    if (item->objectName() == QStringLiteral("FolderBox")) {
        return MainKeyMap::Focus::FolderBox;
    }
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit") ? MainKeyMap::Focus::TextBox
                                                                                 : MainKeyMap::Focus::Other;
}

} // namespace

MainViewController::MainViewController(MainViewModel& viewModel, AppSettings& settings, TimerFactory& timers,
                                       QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_settings(settings),
      m_geometry(
          settings, timers, [&settings] { settings.Save(); }, [this] { return Current(); }) {
    connect(&m_viewModel, &MainViewModel::SelectedRowChanged, this, &MainViewController::SelectedIndexChanged);
    BulkListModel* rows = m_viewModel.RowsModel();
    connect(rows, &QAbstractItemModel::modelReset, this, &MainViewController::SelectedIndexChanged);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &MainViewController::SelectedIndexChanged);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &MainViewController::SelectedIndexChanged);
}

MainViewController::~MainViewController() {
    if (m_window != nullptr) {
        m_window->removeEventFilter(this);
    }
}

void MainViewController::Attach(QQuickWindow& window) {
    m_window = &window;
    ShowRestored();
    window.installEventFilter(this);
    const auto changed = [this] {
        if (!m_closed) {
            m_geometry.OnChanged(Current());
        }
    };
    connect(&window, &QWindow::xChanged, this, changed);
    connect(&window, &QWindow::yChanged, this, changed);
    connect(&window, &QWindow::widthChanged, this, changed);
    connect(&window, &QWindow::heightChanged, this, changed);
    connect(&window, &QWindow::windowStateChanged, this, changed);
}

void MainViewController::ShowRestored() {
    const WindowGeometry::Restored restored = m_geometry.Restore(WorkAreas());
    m_window->resize(static_cast<int>(restored.Width), static_cast<int>(restored.Height));
    if (restored.Position && CanPlaceWindows()) {
        m_window->setPosition(*restored.Position);
    }
    if (const QScreen* screen = m_window->screen(); screen != nullptr && !m_settings.X) {
        const double scaling = screen->devicePixelRatio();
        const QRect area = screen->availableGeometry();
        const WindowGeometry::Screen pixels{.WorkArea = QRect(area.topLeft() * scaling, area.size() * scaling),
                                            .Scaling = scaling};
        const auto placement = m_geometry.FirstStart(m_viewModel.UiScale(), pixels,
                                                     restored.Maximized ? WindowGeometry::State::Maximized
                                                                        : WindowGeometry::State::Normal);
        if (placement) {
            m_window->resize(static_cast<int>(placement->Width), static_cast<int>(placement->Height));
            if (CanPlaceWindows()) {
                m_window->setPosition(placement->Position / scaling);
            }
        }
    }
    if (restored.Maximized) {
        m_window->showMaximized();
    } else {
        m_window->show();
    }
}

WindowGeometry::Snapshot MainViewController::Current() const {
    const Qt::WindowStates states = m_window->windowStates();
    const auto state = states.testFlag(Qt::WindowMinimized)   ? WindowGeometry::State::Minimized
                       : states.testFlag(Qt::WindowMaximized) ? WindowGeometry::State::Maximized
                                                              : WindowGeometry::State::Normal;
    return {.WindowState = state,
            .Width = static_cast<double>(m_window->width()),
            .Height = static_cast<double>(m_window->height()),
            .Position = m_window->position()};
}

bool MainViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        return OnKey(static_cast<const QKeyEvent&>(*event));
    }
    if (watched == m_window && event->type() == QEvent::Close) {
        OnClosing();
    }
    return false;
}

bool MainViewController::OnKey(const QKeyEvent& key) {
    const auto action = MainKeyMap::ActionFor(key.key(), key.modifiers(), FocusOf(m_window->activeFocusItem()),
                                              m_viewModel.IsRunning());
    switch (action) {
    case MainKeyMap::Action::None:
        return false;
    case MainKeyMap::Action::Scan:
        m_viewModel.AnalyseCommand()->Run();
        return true;
    case MainKeyMap::Action::Rescan:
        m_viewModel.RescanCommand()->Run();
        return true;
    case MainKeyMap::Action::Cancel:
        m_viewModel.CancelCommand()->Run();
        return true;
    case MainKeyMap::Action::Previous:
        StepSelection(-1);
        return true;
    case MainKeyMap::Action::Next:
        StepSelection(1);
        return true;
    }
    return false;
}

// The window never refuses to close: the geometry is stored and the view model shut down, which stops its runs,
// drains its pool and only then closes the scan database, so frames measured just before closing are stored.
void MainViewController::OnClosing() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_geometry.Close(Current());
    m_viewModel.Shutdown();
}

int MainViewController::SelectedIndex() const {
    const auto& shown = m_viewModel.ShownRows().Items();
    const auto at = std::find(shown.begin(), shown.end(), m_viewModel.SelectedRow());
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

void MainViewController::ScanBrowsedFolder(const QUrl& folder) {
    if (!folder.isLocalFile()) {
        return;
    }
    m_viewModel.SetFolderPath(folder.toLocalFile());
    m_viewModel.ScanChosenFolders();
}

void MainViewController::StepSelection(int delta) {
    if (FrameRow* row = ListBehaviour::Step(m_viewModel.ShownRows().Items(), m_viewModel.SelectedRow(), delta)) {
        m_viewModel.SetSelectedRow(row);
    }
}

} // namespace halvorn::app
