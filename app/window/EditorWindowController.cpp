/*
 * Connects the editor window's input and unbound controls to the editor's model. Key events reach
 * eventFilter before the focused control, Space is tried first for panning, and the rest go
 * through EditorKeyRouter, whose decision OnKeyPress carries out. Handlers called from QML pass
 * their work to the model and then read its state back, so the checked tab, layer and curve
 * buttons show what the model accepted rather than what was clicked. Changes to the star layer end
 * in AfterStarsChanged, which also refreshes the curve tabs. AttachWindow must have been called
 * before keys, full screen or panning have any effect.
 */
#include "window/EditorWindowController.h"

#include "window/EditCanvasItem.h"
#include "window/EditorKeyRouter.h"
#include "window/EditorProjectActions.h"
#include "window/EditorSaveActions.h"
#include "window/ToolTips.h"

#include <QKeyEvent>
#include <QPointF>
#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace halvorn::app {

namespace {

// Valid tab numbers run from 0 to 2; ShowInspectorTab clamps to this range.
constexpr int TabCount = 3;

// A tag that reads as a whole number (blanks and a sign allowed), or none.
std::optional<int> TagNumber(const QString& tag) {
    bool ok = false;
    const int value = tag.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Styled text keeps runs of blanks as they are, so the readout's columns stay aligned.
QString Styled(const QString& text) {
    // Escaping comes first: done afterwards it would turn the ampersand of each inserted blank
    // into text. "a < b" becomes "a&nbsp;&lt;&nbsp;b".
    return text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

} // namespace

// The position in this list is the channel number used by the curve tabs: 0 for RGB, then 1, 2 and
// 3 for R, G and B. PixelRun counts differently, with R at 0.
const QStringList& EditorWindowController::CurveLabels() {
    static const QStringList labels{QStringLiteral("RGB"), QStringLiteral("R"), QStringLiteral("G"),
                                    QStringLiteral("B")};
    return labels;
}

EditorWindowController::EditorWindowController(std::unique_ptr<EditorViewModel> model, double uiScale,
                                               QObject* parent)
    : QObject(parent), m_model(std::move(model)), m_uiScale(uiScale), m_curveTabLabels(CurveLabels()),
      m_pixelColours{QColor(0xF0, 0x6A, 0x6A), QColor(0x5F, 0xD0, 0x6E), QColor(0x6A, 0x9B, 0xF5)} {
    // Both helpers keep a reference to the model. It is declared before them in the class, so it
    // is destroyed after them. The window is looked up at each call, as it is attached later and
    // may be null by then.
    m_saving = std::make_unique<EditorSaveActions>(*m_model, [this]() -> QWindow* { return m_window.data(); });
    m_projects = std::make_unique<EditorProjectActions>(*m_model);
    connect(m_model->View(), &EditorView::PixelInfoChanged, this,
            [this] { ShowPixelInfo(m_model->View()->PixelInfo()); });
    // A star separation run ends after its button's handler: the layer buttons follow when the layers change.
    connect(m_model.get(), &EditorViewModel::HasStarsChanged, this, [this] { AfterStarsChanged(); });
    connect(m_model->Steps(), &EditorSteps::HistoryChanged, this, [this] {
        const auto& history = m_model->Steps()->Rows();
        // Rows run from the newest step down, so the first one being current means no later step
        // is undone. After an undo another row is current and the list is left where it is.
        if (!history.empty() && history.front().IsCurrent) {
            emit NewestStepShown();
        }
    });
}

EditorWindowController::~EditorWindowController() {
    // The pointer is a QPointer and turns null by itself when the window is destroyed first.
    if (m_window != nullptr) {
        m_window->removeEventFilter(this);
    }
}

void EditorWindowController::AttachWindow(QQuickWindow* window, EditCanvasItem* canvas) {
    // The former window loses the filter before the new one gets it, so keys of a replaced window
    // no longer act on this editor. Passing null just detaches.
    if (m_window != nullptr) {
        m_window->removeEventFilter(this);
    }
    m_window = window;
    m_canvas = canvas;
    if (window != nullptr) {
        window->installEventFilter(this);
    }
}

bool EditorWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Space is offered to panning first; a key that neither handler takes returns false and
        // goes on to the focused control. Returning true ends the event's way here.
        return OnSpaceDown(key) || OnKeyPress(key);
    }
    if (watched == m_window && event->type() == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        return OnSpaceUp(key) || OnKeyRelease(key);
    }
    // Key events have returned above, so this sees the others, and the event still goes on
    // afterwards.
    if (watched == m_window) {
        ToolTips::CloseOnPress(*m_window, *event);
    }
    if (watched == m_window && (event->type() == QEvent::FocusOut || event->type() == QEvent::WindowDeactivate)) {
        // A Space let go in another window never comes back here.
        SetPanHeld(false);
    }
    return QObject::eventFilter(watched, event);
}

bool EditorWindowController::InTextBox() const {
    const QQuickItem* focus = m_window != nullptr ? m_window->activeFocusItem() : nullptr;
    // The text items' classes are private to Qt Quick, hence the check by class name. It also
    // covers controls derived from them, such as TextField and TextArea.
    return focus != nullptr && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

bool EditorWindowController::OnKeyPress(const QKeyEvent& event) {
    using Action = EditorKeyRouter::Action;
    // The router gets a snapshot of the state and decides from it alone; the changes are made in
    // the switch below. A new mode that keys should respect needs a field here as well as a rule
    // in the router.
    const EditorKeyRouter::State state{.InTextBox = InTextBox(),
                                       .Busy = m_model->Busy(),
                                       .Presenting = m_model->View()->Presenting(),
                                       .PickingBackground = m_model->CanvasTools()->PickingBackground(),
                                       .StampActive = m_model->CanvasTools()->StampActive(),
                                       .Cropping = m_model->CanvasTools()->IsCropping(),
                                       .RotateActive = m_model->CanvasTools()->RotateActive(),
                                       .PeekHeld = m_peekHeld,
                                       .CanCompare = m_model->View()->CanCompare()};
    switch (EditorKeyRouter::Decide({event.key(), event.modifiers(), event.nativeScanCode()}, state)) {
    case Action::None:
        return false;
    // The key is swallowed with nothing done, whereas None lets it travel on to the focused
    // control.
    case Action::Handled:
        return true;
    case Action::ToggleFullScreen:
        SetFullScreen(!m_model->View()->Presenting());
        return true;
    case Action::LeaveFullScreen:
        SetFullScreen(false);
        return true;
    case Action::EndPick:
        m_model->CanvasTools()->SetPickingBackground(false);
        return true;
    case Action::EndStamp:
        m_model->CanvasTools()->SetStampActive(false);
        return true;
    case Action::EndCrop:
        m_model->CanvasTools()->SetCropping(false);
        return true;
    case Action::EndRotate:
        m_model->CanvasTools()->SetRotateActive(false);
        return true;
    case Action::ToggleCrop:
        m_model->CanvasTools()->SetCropping(!m_model->CanvasTools()->IsCropping());
        return true;
    case Action::ToggleRotate:
        m_model->CanvasTools()->SetRotateActive(!m_model->CanvasTools()->RotateActive());
        return true;
    case Action::GrowStamp:
        m_model->ResizeStamp(true);
        return true;
    case Action::ShrinkStamp:
        m_model->ResizeStamp(false);
        return true;
    case Action::ToggleStamp:
        m_model->CanvasTools()->SetStampActive(!m_model->CanvasTools()->StampActive());
        return true;
    case Action::StartPeek:
        SetPeekHeld(true);
        return true;
    case Action::Undo:
        OnUndo();
        return true;
    case Action::Redo:
        OnRedo();
        return true;
    case Action::SavePicture:
        emit savePictureRequested();
        return true;
    }
    return false;
}

// Runs ahead of OnKeyPress, so a Space taken for panning never reaches the key map or a focused
// button, which it would otherwise press.
bool EditorWindowController::OnSpaceDown(const QKeyEvent& event) {
    if (!EditorKeyRouter::HoldsPan({event.key(), event.modifiers(), event.nativeScanCode()},
                                   {.InTextBox = InTextBox(), .StampActive = m_model->CanvasTools()->StampActive()})) {
        return false;
    }
    SetPanHeld(true);
    return true;
}

bool EditorWindowController::OnSpaceUp(const QKeyEvent& event) {
    // Only a release that ends a pan is taken. Otherwise the focused control gets it, to match the
    // press that it received.
    if (event.key() != Qt::Key_Space || m_canvas == nullptr || !m_canvas->panHeld()) {
        return false;
    }
    // Repeats of a held Space are swallowed too, but the pan lasts until the real release.
    if (!event.isAutoRepeat()) {
        SetPanHeld(false);
    }
    return true;
}

void EditorWindowController::SetPanHeld(bool held) {
    if (m_canvas != nullptr) {
        m_canvas->setPanHeld(held);
    }
}

bool EditorWindowController::OnKeyRelease(const QKeyEvent& event) {
    // A held key repeats as releases and presses; only the last release lets go.
    if (event.isAutoRepeat() ||
        !EditorKeyRouter::EndsPeek({event.key(), event.modifiers(), event.nativeScanCode()}, {.PeekHeld = m_peekHeld})) {
        return false;
    }
    SetPeekHeld(false);
    return true;
}

void EditorWindowController::SetFullScreen(bool on) {
    // Besides saving work, this keeps a repeated request from storing the full screen state as the
    // one to go back to.
    if (on == m_model->View()->Presenting() || m_window == nullptr) {
        return;
    }
    if (on) {
        // Read before showFullScreen changes it.
        m_visibilityBeforeFullScreen = m_window->visibility();
        m_model->View()->SetPresenting(true);
        m_window->showFullScreen();
        // Each switch, on or off, takes a new number, and the timer's callback acts only if its
        // own is still the latest. Entering takes 1, leaving 2 and entering again 3: a callback
        // left from the first time finds 3 and does not hide the new hint early.
        const int generation = ++m_fullScreenGeneration;
        ShowFullScreenHint(true);
        if (!m_hintTimer) {
            m_hintTimer = m_model->MakeTimer();
        }
        m_hintTimer->Start(FullScreenHintTime, false, [this, generation] {
            if (generation == m_fullScreenGeneration) {
                ShowFullScreenHint(false);
            }
        });
    } else {
        // Makes a hint timer that is still running stale.
        ++m_fullScreenGeneration;
        ShowFullScreenHint(false);
        m_model->View()->SetPresenting(false);
        // Only a maximized window is restored as such; whatever else was stored comes back as a
        // normal window.
        if (m_visibilityBeforeFullScreen == QWindow::Maximized) {
            m_window->showMaximized();
        } else {
            m_window->showNormal();
        }
    }
    // The fit waits for the layout the change brings.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This runs from the event loop after the switch, when the canvas may already be gone.
            // Focus goes to the canvas so that keys do not land in a control used before.
            if (m_canvas != nullptr) {
                OnZoomFit(m_canvas);
                m_canvas->forceActiveFocus();
            }
        },
        Qt::QueuedConnection);
}

void EditorWindowController::ShowFullScreenHint(bool shown) {
    if (shown != m_fullScreenHintShown) {
        m_fullScreenHintShown = shown;
        emit FullScreenHintShownChanged();
    }
}

// "R 10 G 20" gives the label R, the plain " 10 ", the label G and the plain " 20". Joined again,
// the runs are the whole text, blanks included. In "RGB 5" no letter is a label, since none has
// both a blank or the start before it and a space after it. Empty text gives no runs.
std::vector<EditorWindowController::PixelRun> EditorWindowController::PixelRuns(const QString& text) {
    static const QRegularExpression label(QStringLiteral("(?<=^|\\s)[RGB](?= )"));
    std::vector<PixelRun> runs;
    // The end of the last label taken; what lies between it and the next label becomes a plain
    // run.
    qsizetype p = 0;
    auto matches = label.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.capturedStart() > p) {
            runs.push_back({text.mid(p, match.capturedStart() - p), -1});
        }
        const QString letter = match.captured();
        // The letter's place in "RGB" is the channel number, and so the index into m_pixelColours.
        runs.push_back({letter, static_cast<int>(QStringLiteral("RGB").indexOf(letter))});
        p = match.capturedEnd();
    }
    if (p < text.size()) {
        runs.push_back({text.mid(p), -1});
    }
    return runs;
}

void EditorWindowController::ShowPixelInfo(const QString& text) {
    QString styled;
    for (const PixelRun& run : PixelRuns(text)) {
        if (run.Channel < 0) {
            styled += Styled(run.Text);
            continue;
        }
        styled += QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
                      .arg(m_pixelColours[static_cast<std::size_t>(run.Channel)].name(), run.Text);
    }
    // The finished markup is compared, not the plain text: new label colours for an unchanged text
    // still reach the window, while a pointer moving over equal pixels causes no signal.
    if (styled == m_pixelText) {
        return;
    }
    m_pixelText = styled;
    emit PixelTextChanged();
}

void EditorWindowController::SetPixelColours(const QColor& red, const QColor& green, const QColor& blue) {
    m_pixelColours = {red, green, blue};
    // The colours are baked into the markup, so it must be built again from the current text.
    ShowPixelInfo(m_model->View()->PixelInfo());
}

void EditorWindowController::OnZoomFit(EditCanvasItem* canvas) {
    if (canvas == nullptr) {
        return;
    }
    canvas->setFitMode(true);
    canvas->applyFit();
}

void EditorWindowController::OnZoomActual(EditCanvasItem* canvas) {
    if (canvas != nullptr) {
        canvas->zoomActual(1.0);
    }
}

void EditorWindowController::OnCancel() {
    m_model->Cancel();
}

void EditorWindowController::OnCanvasViewChanged(EditCanvasItem* canvas) {
    if (canvas != nullptr) {
        m_model->ViewChanged(canvas->visibleRect(), canvas->zoom());
    }
}

void EditorWindowController::OnPointerOverImage(const QVariant& point) {
    // An undefined value from QML arrives as an invalid variant and is passed on as no point.
    m_model->PointerOver(point.isValid() ? std::optional<QPointF>(point.toPointF()) : std::nullopt);
}

void EditorWindowController::OnUndo() {
    // The step may have brought the star layer back or taken it away, so the layer buttons are
    // refreshed. An undo that did nothing skips this.
    if (m_model->Undo()) {
        AfterStarsChanged();
    }
}

void EditorWindowController::OnRedo() {
    if (m_model->Redo()) {
        AfterStarsChanged();
    }
}

void EditorWindowController::OnHistoryClick(const QVariant& tag) {
    bool ok = false;
    const int index = tag.toInt(&ok);
    // A tag that is no number must not count as step 0, which is what toInt returns on failure.
    if (ok && m_model->GoTo(index)) {
        AfterStarsChanged();
    }
}

void EditorWindowController::OnInspectorTab(const QString& tag) {
    if (const auto tab = TagNumber(tag)) {
        ShowInspectorTab(*tab);
    }
}

void EditorWindowController::ShowInspectorTab(int tab) {
    // A tab of 7 becomes 2 and one of -1 becomes 0. The value announced below is read back from
    // the model.
    m_model->Inspector()->SetInspectorTab(std::clamp(tab, 0, TabCount - 1));
    // Always announced: a click on the checked button unchecks it, and this checks it again.
    m_checkedTab = m_model->Inspector()->InspectorTab();
    emit CheckedTabChanged();
}

// The argument is only a request. Asking for layer 1 when there are no stars leaves 0 checked, as
// the model's answer decides. The signal is sent even for an unchanged layer, so a button that a
// click unchecked is checked again. The curve tabs follow because each layer has its own look.
void EditorWindowController::ShowLayer(int layer) {
    m_model->SelectLayer(layer);
    m_checkedLayer = m_model->ActiveLayer() == 1 && m_model->HasStars() ? 1 : 0;
    emit CheckedLayerChanged();
    UpdateCurveTabs();
}

void EditorWindowController::AfterStarsChanged() {
    // Selects the current layer anew, falling back to layer 0 once the stars are gone.
    ShowLayer(m_model->ActiveLayer() == 1 && m_model->HasStars() ? 1 : 0);
}

void EditorWindowController::OnRemoveStars() {
    // The work may still be running when this returns, so the buttons are left to the
    // HasStarsChanged connection.
    m_model->RemoveStarsAsync();
}

void EditorWindowController::OnMergeStars() {
    m_model->MergeStarsAsync();
}

void EditorWindowController::OnDropStars() {
    m_model->DropStars();
    AfterStarsChanged();
}

void EditorWindowController::OnRemoveGradient() {
    m_model->RemoveGradientAsync();
}

void EditorWindowController::OnPickBackground() {
    m_model->CanvasTools()->SetPickingBackground(!m_model->CanvasTools()->PickingBackground());
}

void EditorWindowController::OnCalibrateStarColors() {
    m_model->CalibrateStarColorsAsync();
}

void EditorWindowController::OnStampHeal() {
    m_model->SetStampHeal(true);
}

void EditorWindowController::OnStampClone() {
    m_model->SetStampHeal(false);
}

void EditorWindowController::OnImageClicked(QPointF point) {
    // Clicks reach this handler whether or not a pick is on, and are ignored when it is off.
    if (m_model->CanvasTools()->PickingBackground()) {
        m_model->PickBackgroundAsync(point);
    }
}

// The operation's result is not needed: either the model is idle right after the start, or the end
// of its busy time is awaited once. Waiting in the first case would leave the handler attached
// until some later, unrelated operation.
void EditorWindowController::RunThenAfterStarsChanged(const std::function<void()>& start) {
    start();
    if (!m_model->Busy()) {
        // Refused, or done at once.
        AfterStarsChanged();
        return;
    }
    // The handler needs its own connection to undo it, but connect returns that only after the
    // handler was made. Shared storage, filled in afterwards, lets it find the handle.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_model.get(), &EditorViewModel::BusyChanged, this, [this, connection] {
        // The signal also comes when work begins, so only a change to idle counts.
        if (m_model->Busy()) {
            return;
        }
        // Without this the handler would run again after each later operation, and one more would
        // pile up with every call.
        disconnect(*connection);
        AfterStarsChanged();
    });
}

void EditorWindowController::OnStarsFromChoice(int index) {
    RunThenAfterStarsChanged([this, index] { m_model->StarsFromChoiceAsync(index); });
}

void EditorWindowController::OnStarsFromFile(const QUrl& file) {
    if (!file.isLocalFile()) {
        return;
    }
    // The path is captured by value as a local path, since the model takes no URL here.
    RunThenAfterStarsChanged([this, path = file.toLocalFile()] { m_model->StarsFromFileAsync(path); });
}

void EditorWindowController::OnSharpen() {
    m_model->SharpenAsync();
}

void EditorWindowController::OnDenoise() {
    m_model->DenoiseAsync();
}

void EditorWindowController::OnFoldTool(const QString& card) {
    m_model->Inspector()->ToggleFold(card);
}

// The tabs are refreshed even when the tag is no number, which puts the checked button back in
// step after the click.
void EditorWindowController::OnCurveChannel(const QString& tag) {
    if (const auto channel = TagNumber(tag)) {
        m_model->Look()->SetCurveChannel(*channel);
    }
    UpdateCurveTabs();
}

// A dot marks the channels whose curve is bent but not on view. With RGB selected and only the R
// curve changed, the labels are "RGB", "R •", "G" and "B"; selecting R removes its dot, as its
// curve is then visible.
void EditorWindowController::UpdateCurveTabs() {
    // Index 1 is the star layer's look, 0 the other layer's.
    const LayerLook& look = m_model->Looks()[m_model->StarsActive() ? 1 : 0];
    QStringList labels;
    for (int i = 0; i < CurveLabels().size(); ++i) {
        const bool bent = i != m_model->Look()->CurveChannel() && !EditorLookControls::CurveOf(look, i).IsIdentity();
        labels.push_back(CurveLabels()[i] + (bent ? QStringLiteral(" \u2022") : QString()));
    }
    m_curveTabLabels = labels;
    m_checkedCurveTab = m_model->Look()->CurveChannel();
    emit CurveTabsChanged();
}

void EditorWindowController::OnResetCurve() {
    m_model->Look()->SetCurrentCurve(ToneCurve::Identity());
    UpdateCurveTabs();
}

QString EditorWindowController::FormatLike(double value, const QString& pattern) const {
    return QString::fromStdString(m_model->Culture().Format(value, pattern.toStdString()));
}

void EditorWindowController::OnCropInset(const QString& tag) {
    bool ok = false;
    const double percent = tag.trimmed().toDouble(&ok);
    if (ok && std::isfinite(percent)) {
        m_model->CanvasTools()->CropInset(percent);
    }
}

void EditorWindowController::OnResetLook() {
    m_model->ResetLook();
    UpdateCurveTabs();
}

void EditorWindowController::OnClosed() {
    m_model->Cancel();
}

void EditorWindowController::SetPeekHeld(bool held) {
    // Key repeats and a second release change nothing, so the model is switched and the signal
    // sent once per hold.
    if (held == m_peekHeld) {
        return;
    }
    m_peekHeld = held;
    m_model->View()->SetComparingOriginal(held);
    emit PeekHeldChanged();
}

void EditorWindowController::OnDeactivated(EditCanvasItem* canvas) {
    if (canvas != nullptr) {
        canvas->setPanHeld(false);
    }
    // Does nothing when no peek is held, so it may be called on each deactivation.
    SetPeekHeld(false);
}

} // namespace halvorn::app
