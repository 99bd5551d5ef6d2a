#include "window/MainViewController.h"

#include "settings/AppSettings.h"
#include "viewmodels/common/ElidePath.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/report/planner/TargetPlan.h"
#include "window/KeyRouter.h"
#include "window/ListBehaviour.h"
#include "window/RowSelection.h"
#include "window/ToolTips.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>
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

bool HasAncestorNamed(const QQuickItem* item, const QString& name) {
    for (; item != nullptr; item = item->parentItem()) {
        if (item->objectName() == name) {
            return true;
        }
    }
    return false;
}

bool InsideComboBox(const QQuickItem* item) {
    for (; item != nullptr; item = item->parentItem()) {
        if (item->inherits("QQuickComboBox")) {
            return true;
        }
    }
    return false;
}

// The topmost visible item under a point of the scene, searched from the item down.
QQuickItem* DeepestAt(QQuickItem* item, QPointF scenePoint) {
    const QList<QQuickItem*> children = item->childItems(); // in stacking order, lowest first
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        QQuickItem* candidate = *child;
        if (candidate->isVisible() && candidate->contains(candidate->mapFromScene(scenePoint))) {
            QQuickItem* found = DeepestAt(candidate, scenePoint);
            // The popups' layer covers the whole window, yet a press goes through it unless one of its popups
            // lies under the point.
            if (found == candidate && candidate->inherits("QQuickOverlay")) {
                continue;
            }
            return found;
        }
    }
    return item;
}

bool InsideSlider(const QQuickItem* item) {
    for (; item != nullptr; item = item->parentItem()) {
        if (item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider")) {
            return true;
        }
    }
    return false;
}

// The kind of control that has the focus, as the key map tells them apart.
KeyRouter::Focus FocusOf(const QQuickItem* item) {
    using Focus = KeyRouter::Focus;
    if (item == nullptr) {
        return Focus::Other;
    }
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        const QString name = item->objectName();
        if (name == QStringLiteral("FolderBox")) {
            return Focus::FolderBox;
        }
        if (name == QStringLiteral("RailSearchBox")) {
            return Focus::RailSearchBox;
        }
        return name == QStringLiteral("FolderPickerFilter") ? Focus::FolderPickerFilter : Focus::TextBox;
    }
    if (InsideComboBox(item)) {
        return Focus::ComboBox;
    }
    if (item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider")) {
        return Focus::Slider;
    }
    if (item->inherits("QQuickCheckBox")) {
        return Focus::CheckBox;
    }
    return item->inherits("QQuickAbstractButton") ? Focus::Button : Focus::Other;
}

} // namespace

MainViewController::MainViewController(MainViewModel& viewModel, AppSettings& settings, TimerFactory& timers,
                                       QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_settings(settings),
      m_geometry(
          settings, timers,
          [&viewModel](WindowGeometry::SaveWhen when) {
              if (when == WindowGeometry::SaveWhen::Now) {
                  viewModel.Saver().SaveNow();
              } else {
                  viewModel.Saver().Request();
              }
          },
          [this] { return Current(); }),
      m_table(viewModel), m_results(viewModel, FrameTable::Kind::Results),
      m_playback(*viewModel.Preview(), *viewModel.Frames(), timers), m_annotate(*viewModel.Annotate()) {
    connect(m_viewModel.Frames(), &FramesPanel::SelectedRowChanged, this, &MainViewController::SelectedIndexChanged);
    // A row selected by the keyboard or the view model becomes the list's whole selection.
    connect(m_viewModel.Frames(), &FramesPanel::SelectedRowChanged, this, [this] {
        if (!m_selecting) {
            FrameRow* row = m_viewModel.Frames()->SelectedRow();
            m_anchor = row;
            Select(row == nullptr ? std::vector<FrameRow*>{} : std::vector<FrameRow*>{row});
        }
    });
    connect(m_viewModel.Open(), &OpenPanel::FilesPicked, this, &MainViewController::PickFiles);
    connect(m_viewModel.Frames(), &FramesPanel::PickRequested, this, &MainViewController::PickRows);
    // The rail's nodes selected together last until the rail is laid out again (its nodes are replaced) or
    // another node is chosen from elsewhere ("All", a rebuild's choice): then the chosen node alone is selected.
    const auto keepChosen = [this](bool rebuilt) {
        RailNode* chosen = m_viewModel.Rail()->SelectedSession();
        if (!rebuilt && (chosen == nullptr ? m_railSelected.empty() : IsRailNodeSelected(chosen))) {
            return;
        }
        m_railSelected = chosen == nullptr ? std::vector<RailNode*>{} : std::vector<RailNode*>{chosen};
        m_railAnchor = chosen;
        ++m_railSelectionVersion;
        emit RailSelectionChanged();
    };
    connect(m_viewModel.Rail()->RailItems(), &QAbstractItemModel::modelReset, this, [keepChosen] { keepChosen(true); });
    connect(m_viewModel.Rail(), &RailPanel::SelectedSessionChanged, this, [keepChosen] { keepChosen(false); });
    BulkListModel* rows = m_viewModel.Frames()->RowsModel();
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
    m_annotate.Attach(window);
    TellRoom();
    ShowRestored();
    GrowToMinimum();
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
    connect(&window, &QWindow::screenChanged, this, &MainViewController::TellRoom);
    connect(&window, &QWindow::minimumWidthChanged, this, &MainViewController::GrowToMinimum);
    connect(&window, &QWindow::minimumHeightChanged, this, &MainViewController::GrowToMinimum);
}

// The interface scale is refused where its content would not fit the screen the window is on.
void MainViewController::TellRoom() {
    if (const QScreen* screen = m_window->screen(); screen != nullptr) {
        m_viewModel.Layout()->SetRoom(screen->availableGeometry().size().toSizeF());
    }
}

// A larger interface size raises the window's minimum; the window grows to hold it (the platform would keep the
// smaller size and lay the content out below its minimum), and moves back onto its screen where it now hangs over
// the edge.
void MainViewController::GrowToMinimum() {
    if (m_closed || m_window->windowStates().testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return;
    }
    const QSize grown = m_window->size().expandedTo(m_window->minimumSize());
    if (grown == m_window->size()) {
        return;
    }
    m_window->resize(grown);
    const QScreen* screen = m_window->screen();
    if (screen != nullptr && CanPlaceWindows()) {
        const QRect area = screen->availableGeometry();
        // The grown size, not the window's geometry: the window system may not have answered the resize yet.
        const QMargins margins = m_window->frameMargins();
        const QRect frame(m_window->position() - QPoint(margins.left(), margins.top()), grown.grownBy(margins));
        const QPoint shift(std::min(0, area.right() - frame.right()), std::min(0, area.bottom() - frame.bottom()));
        if (!shift.isNull()) {
            m_window->setPosition(m_window->position() + shift);
        }
    }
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
        const auto placement = m_geometry.FirstStart(m_viewModel.Layout()->UiScale(), pixels,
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
    if (watched == m_window) {
        WatchThresholdDrag(*event);
        TakeKeysOnPress(*event);
        ToolTips::CloseOnPress(*m_window, *event);
    }
    if (watched == m_window && event->type() == QEvent::Close) {
        if (!m_closed && m_closeGuard && m_closeGuard()) {
            event->ignore();
            return true;
        }
        OnClosing();
    }
    // Another program may have taken FITS files over while the window was in the background.
    if (watched == m_window && event->type() == QEvent::WindowActivate) {
        m_viewModel.Settings()->RefreshFitsViewer();
    }
    return false;
}

// A press inside a slider starts a threshold drag: the view model grades again only once it ends, at the next
// release anywhere in the window, or when the window loses the pointer (deactivated, or the touch cancelled).
// Every event goes on to the window's items.
void MainViewController::WatchThresholdDrag(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
        const QList<QEventPoint>& points = static_cast<const QPointerEvent&>(event).points();
        if (!points.isEmpty() && InsideSlider(DeepestAt(m_window->contentItem(), points.first().scenePosition()))) {
            m_thresholdDrag = true;
            m_viewModel.Screening()->BeginThresholdDrag();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        m_thresholdDrag = false;
        m_viewModel.Screening()->EndThresholdDrag();
        break;
    case QEvent::TouchCancel:
    case QEvent::WindowDeactivate:
        if (std::exchange(m_thresholdDrag, false)) {
            m_viewModel.Screening()->EndThresholdDrag();
        }
        break;
    default:
        break;
    }
}

// A press on the frame list (a row, its header, the room below its rows) or on the viewer takes the keyboard
// focus there, away from the folder box or whatever had it, so the culling keys and the arrows act on the frames
// (the key map decides them). A press on a control of its own there (a text, a choice, a slider) is left to it.
void MainViewController::TakeKeysOnPress(const QEvent& event) {
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::TouchBegin) {
        return;
    }
    const QList<QEventPoint>& points = static_cast<const QPointerEvent&>(event).points();
    if (points.isEmpty()) {
        return;
    }
    QQuickItem* pressed = DeepestAt(m_window->contentItem(), points.first().scenePosition());
    const KeyRouter::Focus kind = FocusOf(pressed);
    if (kind != KeyRouter::Focus::Other && kind != KeyRouter::Focus::Button) {
        return;
    }
    for (QQuickItem* item = pressed; item != nullptr; item = item->parentItem()) {
        const QString name = item->objectName();
        if (name == QStringLiteral("FramesGrid") || name == QStringLiteral("FramesGridHeaderRow") ||
            name == QStringLiteral("ContactSheet") || name == QStringLiteral("ResultsGrid") ||
            name == QStringLiteral("HeroViewport")) {
            item->forceActiveFocus(Qt::MouseFocusReason);
            return;
        }
    }
}

KeyRouter::State MainViewController::KeyState() const {
    const QQuickItem* focus = m_window->activeFocusItem();
    const MainViewModel& vm = m_viewModel;
    KeyRouter::State state;
    state.Source = FocusOf(focus);
    state.InFolderPickerList = HasAncestorNamed(focus, QStringLiteral("FolderPickerList"));
    state.InStackCard = HasAncestorNamed(focus, QStringLiteral("StackCard"));
    state.InRail = focus != nullptr && focus->objectName() == QStringLiteral("RailTree");
    state.IsStacking = vm.Stack()->MakingStacks();
    state.BuildUpStacking = vm.Stack()->IsStacking() && vm.Stack()->BuildUp()->BuildUpVisible();
    state.ColourRunning = vm.Colour()->ColourRunning();
    state.StackVisible = vm.Stack()->StackVisible();
    state.AboutVisible = vm.Prompts()->AboutVisible();
    state.GuideVisible = vm.Prompts()->GuideVisible();
    state.CrashVisible = vm.Prompts()->CrashVisible();
    state.AccountVisible = vm.Publish()->AccountCardOpen();
    state.WelcomeVisible = vm.Prompts()->WelcomeVisible();
    state.WelcomeFeatureShown = vm.Prompts()->HasWelcomeFeature();
    state.IsMoveVisible = vm.Move()->IsMoveVisible();
    state.IsScreeningVisible = vm.Screening()->IsScreeningVisible();
    state.IsProfileNameVisible = vm.Screening()->IsProfileNameVisible();
    state.IsConfirmVisible = vm.Prompts()->IsConfirmInMainWindow();
    state.FolderPickerVisible = vm.FolderPicker()->IsVisible();
    state.FolderPickerHasSelection = vm.FolderPicker()->HasSelection();
    state.SingleView = vm.Frames()->IsSingleView();
    state.GridView = vm.Frames()->IsGridView();
    state.ReportView = vm.Frames()->IsReportView();
    state.HasReportFrame = vm.Report() != nullptr && !vm.Report()->ReportFramePath().isEmpty();
    state.StackShown = vm.ShownStack()->StackShown();
    state.StackBlinking = vm.Compare()->StackBlinking();
    state.HasRailSearch = vm.Rail()->HasRailSearch();
    state.SheetColumns = vm.Frames()->SheetColumns();
    state.Playing = m_playback.IsPlaying();
    return state;
}

bool MainViewController::OnKey(const QKeyEvent& key) {
    // A menu open with the keyboard's focus walks its own entries and closes on Escape.
    if (HasAncestorNamed(m_window->activeFocusItem(), QStringLiteral("MenuPopup"))) {
        return false;
    }
    // An open flyout or menu takes Escape itself, to close: nothing behind it is cancelled by that press.
    if (key.key() == Qt::Key_Escape && PopupOpen()) {
        return false;
    }
    if (TabInStackCard(key)) {
        return true;
    }
    const KeyRouter::State state = KeyState();
    const auto decision = KeyRouter::decide(key.key(), key.modifiers(), state);
    if (!decision.Handled) {
        // Up and Down move through the frame list outside the contact sheet, as the list itself would.
        const bool vertical = key.key() == Qt::Key_Up || key.key() == Qt::Key_Down;
        const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (vertical && plain && !state.GridView && ArrowsFree(state.Source, m_window->activeFocusItem()) &&
            !AnyCardOpen(state)) {
            StepSelection(key.key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        return false;
    }
    return Carry(decision);
}

// The window's pop-ups (flyouts, menus, dialogs) lie on its overlay, a child of the window's root item above the
// content.
bool MainViewController::PopupOpen() const {
    const QQuickItem* root = m_window->contentItem();
    if (root == nullptr) {
        return false;
    }
    for (const QQuickItem* layer : root->childItems()) {
        if (layer->inherits("QQuickOverlay")) {
            const auto popups = layer->childItems();
            // A tooltip shown under the pointer is no flyout: Escape still goes to the open card behind it.
            return std::any_of(popups.begin(), popups.end(), [](const QQuickItem* popup) {
                return popup->isVisible() && !(popup->parent() != nullptr && popup->parent()->inherits("QQuickToolTip"));
            });
        }
    }
    return false;
}

// The card covers the window: the focus goes from its last control to its first and back, never to what lies
// behind it. Coming from behind the card (the focus was left there when it opened), Tab enters it.
bool MainViewController::TabInStackCard(const QKeyEvent& key) {
    const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
    const MainViewModel& vm = m_viewModel;
    if (!tab || !vm.Stack()->StackVisible() || vm.Prompts()->CrashVisible() || vm.Publish()->AccountCardOpen()) {
        return false;
    }
    const bool forward = key.key() == Qt::Key_Tab && !key.modifiers().testFlag(Qt::ShiftModifier);
    QQuickItem* from = m_window->activeFocusItem() != nullptr ? m_window->activeFocusItem() : m_window->contentItem();
    QQuickItem* next = from;
    // The chain is a ring: it comes back to where it started once every item was seen.
    while ((next = next->nextItemInFocusChain(forward)) != nullptr && next != from) {
        if (HasAncestorNamed(next, QStringLiteral("StackCard"))) {
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true; // nothing in the card takes the focus, and nothing behind it may
}

// Buttons, plain items and one-line text boxes do nothing with Up and Down; text areas, combo boxes and sliders do.
bool MainViewController::ArrowsFree(KeyRouter::Focus focus, const QQuickItem* item) {
    using Focus = KeyRouter::Focus;
    const bool oneLine = item != nullptr && item->inherits("QQuickTextInput");
    return focus == Focus::Other || focus == Focus::Button || focus == Focus::CheckBox || oneLine;
}

bool MainViewController::AnyCardOpen(const KeyRouter::State& state) {
    return state.AboutVisible || state.GuideVisible || state.CrashVisible || state.AccountVisible ||
           state.IsMoveVisible || state.IsScreeningVisible || state.IsProfileNameVisible || state.IsConfirmVisible ||
           state.FolderPickerVisible;
}

// Runs a decided action. A key is taken only when something acted on it; an action whose target the window does
// not have yet leaves the key to the focused control.
bool MainViewController::Carry(const KeyRouter::Decision& decision) {
    using Action = KeyRouter::Action;
    MainViewModel& vm = m_viewModel;
    static const char* const Views[] = {"single",  "grid",     "table",  "report",  "summary",
                                        "mosaics", "annotate", "stacks", "projects"};
    switch (decision.What) {
    case Action::None:
        return true; // a card that swallows the key
    case Action::OpenSettings:
        emit settingsRequested();
        return true;
    case Action::CloseAbout:
        return vm.Prompts()->CloseAboutCommand()->Run();
    case Action::CloseGuide:
        return vm.Prompts()->CloseGuideCommand()->Run();
    case Action::OpenGuide:
        return vm.Prompts()->OpenGuideCommand()->Run();
    case Action::CloseCrash:
        return vm.Prompts()->CloseCrashCommand()->Run();
    case Action::CloseAccount:
        return vm.Publish()->CloseAccountCommand()->Run();
    case Action::CancelConfirm:
        vm.Prompts()->CancelConfirmCommand()->Run();
        return true; // the confirm card keeps every key from what lies behind it
    case Action::CloseWelcomeFeature:
        return vm.Prompts()->CloseWelcomeFeatureCommand()->Run();
    case Action::DismissWelcome:
        return vm.Prompts()->DismissWelcomeCommand()->Run();
    case Action::CancelMove:
        vm.Move()->CancelMoveCommand()->Run(); // nothing while a move runs
        return true;
    case Action::CancelStack:
        vm.Stack()->CancelStack();
        vm.Colour()->CancelColour();
        return true;
    case Action::CloseStack:
        vm.Stack()->CloseStack();
        return true;
    case Action::CloseScreening:
        return vm.Screening()->CloseScreeningCommand()->Run();
    case Action::CancelSaveProfile:
        return vm.Screening()->CancelSaveProfileCommand()->Run();
    case Action::ConfirmSaveProfile:
        return vm.Screening()->ConfirmSaveProfileCommand()->Run();
    case Action::PickerToggleChecked:
        vm.FolderPicker()->ToggleSelected();
        return true;
    case Action::PickerFocusList:
        emit pickerFocusRequested();
        return true;
    case Action::Browse:
        emit browseRequested();
        return true;
    case Action::OpenFile:
        emit openFileRequested();
        return true;
    case Action::PickerAccept:
        return vm.FolderPicker()->AcceptCommand()->Run();
    case Action::PickerCancel:
        return vm.FolderPicker()->CancelCommand()->Run();
    case Action::ClearRailSearch:
        vm.Rail()->SetRailSearch({});
        return true;
    case Action::Analyse:
        return vm.Scan()->AnalyseCommand()->Run();
    case Action::Rescan:
        return vm.Scan()->RescanCommand()->Run();
    case Action::Cancel:
        return vm.Scan()->CancelCommand()->Run();
    case Action::Step:
        StepSelection(decision.Amount);
        return true;
    case Action::Approve:
        return vm.Frames()->ApproveFrameCommand()->Run();
    case Action::Reject:
        return vm.Frames()->RejectFrameCommand()->Run();
    case Action::ClearVerdict:
        return vm.Frames()->ClearFrameVerdictCommand()->Run();
    case Action::SetView:
        return vm.Frames()->SetViewCommand()->Run(QString::fromLatin1(Views[decision.Amount]));
    case Action::ToggleRail:
        return vm.Rail()->ToggleRailCommand()->Run();
    case Action::ToggleInspector:
        return vm.Inspector()->ToggleInspectorCommand()->Run();
    case Action::ToggleStackBlink:
        vm.Compare()->ToggleStackBlink();
        return true;
    case Action::StopStackBlink:
        vm.Compare()->StopStackBlink();
        return true;
    case Action::StartPlayback:
        vm.Compare()->StopStackBlink(); // one picture alternates on screen at a time
        m_playback.StartPlayback();
        return true;
    case Action::StopPlayback:
        m_playback.StopPlayback();
        return true;
    case Action::ExtendSelection:
        ExtendSelection(decision.Amount);
        return true;
    case Action::SelectAll:
        SelectAllRows();
        return true;
    case Action::RailStep:
    case Action::RailExtend:
        StepRail(decision.Amount, decision.What == Action::RailExtend);
        return true;
    case Action::RailFold:
        FoldRail(decision.Amount);
        return true;
    case Action::StepReportFrame:
        vm.Report()->StepReportFrame(decision.Amount);
        return true;
    case Action::OpenReportFrame:
        vm.Report()->OpenReportFrame();
        return true;
    default:
        return false;
    }
}

// The window never refuses to close: the geometry is stored and the view model shut down, which stops its runs,
// drains its pool and only then closes the scan database, so frames measured just before closing are stored.
void MainViewController::OnClosing() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    emit Closing();
    m_geometry.Close(Current());
    m_viewModel.Shutdown();
}

int MainViewController::SelectedIndex() const {
    const auto& shown = m_viewModel.Frames()->ShownRows().Items();
    const auto at = std::find(shown.begin(), shown.end(), m_viewModel.Frames()->SelectedRow());
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

void MainViewController::ScanBrowsedFolder(const QUrl& folder) {
    if (!folder.isLocalFile()) {
        return;
    }
    m_viewModel.Scan()->SetFolderPath(folder.toLocalFile());
    m_viewModel.Scan()->ScanChosenFolders();
}

void MainViewController::CreateColourFromTicked() {
    emit CombineRequested(m_viewModel.RailStacksList()->TickedStackPaths());
}

QStringList MainViewController::OpenDropped(const QList<QUrl>& items) {
    QStringList paths;
    for (const QUrl& item : items) {
        if (item.isLocalFile()) {
            paths << item.toLocalFile();
        }
    }
    return m_viewModel.Open()->OpenDroppedFiles(paths);
}

void MainViewController::OpenInEditor(const QUrl& file) {
    if (file.isLocalFile()) {
        m_viewModel.Edit()->OpenTiffInEditorAsync(file.toLocalFile());
    }
}

void MainViewController::AddMultipleFolders() {
    FolderPickerViewModel& picker = *m_viewModel.FolderPicker();
    picker.Open();
    std::error_code error;
    if (!picker.RootPath().isEmpty() && std::filesystem::is_directory(picker.RootPath().toStdString(), error)) {
        emit pickerFocusRequested();
    } else {
        emit pickerRootRequested();
    }
}

void MainViewController::ChoosePickerRoot(const QUrl& folder) {
    if (!folder.isLocalFile()) {
        return;
    }
    m_viewModel.FolderPicker()->SetRoot(folder.toLocalFile());
    emit pickerFocusRequested();
}

QString MainViewController::ElidePath(const QString& text, const QFont& font, double width) {
    return halvorn::app::ElidePath(text, font, width);
}

bool MainViewController::IsRowSelected(const QObject* row) const {
    const auto& selected = m_viewModel.Frames()->SelectedRows();
    return std::find(selected.begin(), selected.end(), row) != selected.end();
}

// The buttons act on the selection when the shown row is part of a larger one, else on the shown row; they act
// when one of those may take a verdict. The reason given is the shown row's.
QString MainViewController::VerdictRefusal() const {
    const FrameRow* shown = m_viewModel.Frames()->SelectedRow();
    if (shown == nullptr || shown->IsJudgeable()) {
        return {};
    }
    const auto& selected = m_viewModel.Frames()->SelectedRows();
    if (selected.size() > 1 && IsRowSelected(shown) &&
        std::ranges::any_of(selected, [](const FrameRow* row) { return row->IsJudgeable(); })) {
        return {};
    }
    return shown->Result().Error
               ? QStringLiteral("This frame could not be read, so it has no verdict to approve or reject")
               : QStringLiteral("Only light frames get a verdict: this is a calibration frame");
}

double MainViewController::VerdictTextRoom(const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& text : FrameRow::VerdictTexts()) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return std::ceil(widest);
}

void MainViewController::Select(std::vector<FrameRow*> rows) {
    m_viewModel.Frames()->SetSelectedRows(std::move(rows));
    ++m_selectionVersion;
    emit SelectionChanged();
}

void MainViewController::ClickRow(int row, int modifiers) {
    const auto& shown = m_viewModel.Frames()->ShownRows().Items();
    if (row < 0 || row >= static_cast<int>(shown.size())) {
        return;
    }
    const auto keys = Qt::KeyboardModifiers::fromInt(modifiers);
    RowSelection::Result result =
        RowSelection::Click(shown, m_viewModel.Frames()->SelectedRows(), m_anchor, shown[static_cast<std::size_t>(row)],
                            keys.testFlag(Qt::ControlModifier), keys.testFlag(Qt::ShiftModifier));
    m_anchor = result.Anchor;
    m_selecting = true;
    m_viewModel.Frames()->SetSelectedRow(result.Current);
    m_selecting = false;
    Select(std::move(result.Selected));
}

MenuModel* MainViewController::RequestRailMenu(QObject* node) {
    return m_viewModel.Rail()->RailMenuFor(
        qobject_cast<RailNode*>(node), m_railSelected,
        {.Plan = [this](std::shared_ptr<TargetPlan> plan) { emit PlanRequested(std::move(plan)); },
         .Mosaic = [this] { emit MosaicRequested(); },
         .Workflows = [this](const QString& target) { emit WorkflowsRequested(target, {}); }});
}

MenuModel* MainViewController::RequestRowMenu(int row) {
    const auto& shown = m_viewModel.Frames()->ShownRows().Items();
    if (row < 0 || row >= static_cast<int>(shown.size())) {
        return nullptr;
    }
    FrameRow* frame = shown[static_cast<std::size_t>(row)];
    if (!IsRowSelected(frame)) {
        ClickRow(row, Qt::NoModifier);
    }
    return m_viewModel.Frames()->FrameMenuFor(frame);
}

QString MainViewController::FormatLike(double value, const QString& pattern) const {
    return QString::fromStdString(m_viewModel.Culture().Format(value, pattern.toStdString()));
}

void MainViewController::CopyHeader() const {
    if (QGuiApplication::clipboard() != nullptr) {
        QGuiApplication::clipboard()->setText(m_viewModel.Header()->HeaderText());
    }
}

void MainViewController::ClickRailNode(QObject* node, int modifiers) {
    auto* clicked = qobject_cast<RailNode*>(node);
    if (clicked == nullptr) {
        return;
    }
    const auto keys = Qt::KeyboardModifiers::fromInt(modifiers);
    auto result = ExtendedSelection<RailNode>::Click(m_viewModel.Rail()->RailItems()->AllNodes(), m_railSelected,
                                                     m_railAnchor, clicked, keys.testFlag(Qt::ControlModifier),
                                                     keys.testFlag(Qt::ShiftModifier));
    m_railSelected = std::move(result.Selected);
    m_railAnchor = result.Anchor;
    ++m_railSelectionVersion;
    emit RailSelectionChanged();
    m_viewModel.Rail()->SetSelectedSession(result.Current);
}

bool MainViewController::IsRailNodeSelected(const QObject* node) const {
    return std::find(m_railSelected.begin(), m_railSelected.end(), node) != m_railSelected.end();
}

int MainViewController::IndexOfRow(const QObject* row) const {
    const auto& shown = m_viewModel.Frames()->ShownRows().Items();
    const auto at = std::find(shown.begin(), shown.end(), row);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

void MainViewController::CopyCrashReport() const {
    if (QGuiApplication::clipboard() != nullptr) {
        QGuiApplication::clipboard()->setText(m_viewModel.Prompts()->CrashReportText());
    }
}

void MainViewController::OpenSelectedRow() {
    if (m_viewModel.Frames()->HasSelection()) {
        m_viewModel.Frames()->SetViewMode(MainViewModel::ViewMode::Single);
    }
}

// The view model picked frames (files opened while their rows exist, or once their folder is scanned): exactly
// their rows become the selection, the first one shown.
void MainViewController::PickFiles(const QStringList& paths) {
    std::vector<FrameRow*> rows;
    for (const QString& path : paths) {
        if (FrameRow* row = m_viewModel.Frames()->RowOf(path); row != nullptr) {
            rows.push_back(row);
        }
    }
    PickRows(rows);
}

// The view model asked for these rows (frames measured before a stack took new rows): exactly they become the
// selection, the first one current.
void MainViewController::PickRows(const std::vector<FrameRow*>& rows) {
    if (!rows.empty()) {
        m_anchor = rows.front();
        m_selecting = true;
        m_viewModel.Frames()->SetSelectedRow(rows.front());
        m_selecting = false;
    }
    Select(rows);
}

// The splitters are told positions in the window; the panes' widths are in the view's units, before the interface
// scale, so at 150 % a pointer moved 30 pixels widens a pane by 20.
void MainViewController::PressListSplitter(double x, double shownWidth) {
    m_splitter.Press(SplitterDrag::Pane::List, x / Scale(), shownWidth);
}

void MainViewController::PressRailSplitter(double x, double shownWidth) {
    m_splitter.Press(SplitterDrag::Pane::Rail, x / Scale(), shownWidth);
}

void MainViewController::PressInspectorSplitter(double x, double shownWidth) {
    m_splitter.Press(SplitterDrag::Pane::Inspector, x / Scale(), shownWidth);
}

void MainViewController::MoveSplitter(double x) {
    const auto pane = m_splitter.Dragged();
    if (!pane) {
        return;
    }
    if (*pane == SplitterDrag::Pane::Inspector) {
        if (const auto width = m_splitter.Move(x / Scale(), m_viewModel.Inspector()->InspectorWidth())) {
            m_viewModel.Inspector()->SetInspectorWidth(*width);
        }
    } else if (*pane == SplitterDrag::Pane::Rail) {
        if (const auto width = m_splitter.Move(x / Scale(), m_viewModel.Layout()->RailWidth())) {
            m_viewModel.Layout()->SetRailWidth(*width);
        }
    } else if (const auto width = m_splitter.Move(x / Scale(), m_viewModel.Frames()->ListPaneWidth())) {
        m_viewModel.Frames()->SetListPaneWidth(*width);
    }
}

double MainViewController::Scale() const {
    const double scale = m_viewModel.Layout()->UiScale();
    return scale > 0 ? scale : 1;
}

void MainViewController::ExtendSelection(int delta) {
    const auto& shown = m_viewModel.Frames()->ShownRows().Items();
    FrameRow* current = m_viewModel.Frames()->SelectedRow();
    FrameRow* reached = ListBehaviour::Step(shown, current, delta);
    if (reached == nullptr) {
        return;
    }
    // A selection made by stepping runs from the row it started on.
    if (std::find(shown.begin(), shown.end(), m_anchor) == shown.end()) {
        m_anchor = current != nullptr ? current : reached;
    }
    ClickRow(static_cast<int>(std::find(shown.begin(), shown.end(), reached) - shown.begin()), Qt::ShiftModifier);
}

void MainViewController::SelectAllRows() {
    const auto& shown = m_viewModel.Frames()->ShownRows().Items();
    if (shown.empty()) {
        return;
    }
    if (std::find(shown.begin(), shown.end(), m_viewModel.Frames()->SelectedRow()) == shown.end()) {
        m_selecting = true;
        m_viewModel.Frames()->SetSelectedRow(shown.front());
        m_selecting = false;
        m_anchor = shown.front();
    }
    Select(shown);
}

void MainViewController::StepRail(int delta, bool extend) {
    const std::vector<RailNode*> lines = m_viewModel.Rail()->RailItems()->ShownNodes();
    if (RailNode* reached = ListBehaviour::StepIn(lines, m_viewModel.Rail()->SelectedSession(), delta)) {
        ClickRailNode(reached, extend ? Qt::ShiftModifier : Qt::NoModifier);
        emit railLineChosen(RailLineOf(reached));
    }
}

void MainViewController::FoldRail(int direction) {
    RailNode* chosen = m_viewModel.Rail()->SelectedSession();
    if (chosen == nullptr) {
        StepRail(direction, false);
        return;
    }
    if (!chosen->IsLeaf() && chosen->IsExpanded() != (direction > 0)) {
        chosen->SetIsExpanded(direction > 0);
        return;
    }
    RailNode* next = direction > 0 ? (chosen->IsLeaf() ? nullptr : chosen->Children().front()) : chosen->ParentNode();
    if (next != nullptr) {
        ClickRailNode(next, Qt::NoModifier);
        emit railLineChosen(RailLineOf(next));
    }
}

int MainViewController::RailLineOf(const QObject* node) const {
    const std::vector<RailNode*> lines = m_viewModel.Rail()->RailItems()->ShownNodes();
    const auto at = std::find(lines.begin(), lines.end(), node);
    return at == lines.end() ? -1 : static_cast<int>(at - lines.begin());
}

void MainViewController::StepSelection(int delta) {
    if (FrameRow* row = ListBehaviour::Step(m_viewModel.Frames()->ShownRows().Items(),
                                            m_viewModel.Frames()->SelectedRow(), delta)) {
        m_viewModel.Frames()->SetSelectedRow(row);
    }
}

} // namespace halvorn::app
