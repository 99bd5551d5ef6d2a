#pragma once

#include "viewmodels/editor/EditorViewModel.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QWindow>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace halvorn::app {

class EditCanvasItem;
class EditorSaveActions;
class EditorProjectActions;

// The editor window's own code beyond its bindings: the toolbar's, history's, tabs', layer bar's and curve card's
// handlers, the refreshes that put the unbound toggles in step with the model, and the coloured pixel readout.
// Owns the editor's model, which QML reads as `viewModel`; made by the window that opens the editor with the
// model and the interface scale. UI thread only.
class EditorWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window that opens the editor")
    Q_PROPERTY(halvorn::app::EditorViewModel* ViewModel READ Model CONSTANT)
    Q_PROPERTY(double UiScale READ UiScale CONSTANT)
    Q_PROPERTY(int CheckedTab READ CheckedTab NOTIFY CheckedTabChanged)
    Q_PROPERTY(int CheckedLayer READ CheckedLayer NOTIFY CheckedLayerChanged)
    Q_PROPERTY(int CheckedCurveTab READ CheckedCurveTab NOTIFY CurveTabsChanged)
    Q_PROPERTY(QStringList CurveTabLabels READ CurveTabLabels NOTIFY CurveTabsChanged)
    // The pixel readout as styled text: the lone R, G and B labels semi-bold in their colours.
    Q_PROPERTY(QString PixelText READ PixelText NOTIFY PixelTextChanged)
    // The peek key is down and the opening picture is shown.
    Q_PROPERTY(bool PeekHeld READ PeekHeld NOTIFY PeekHeldChanged)
    // The hint shown for a while after the picture went full screen.
    Q_PROPERTY(bool FullScreenHintShown READ FullScreenHintShown NOTIFY FullScreenHintShownChanged)
    // The save bar's pickers and actions.
    Q_PROPERTY(halvorn::app::EditorSaveActions* Saving READ Saving CONSTANT)
    Q_PROPERTY(halvorn::app::EditorProjectActions* Projects READ Projects CONSTANT)

public:
    // One piece of the readout: plain text, or a channel label (0 red, 1 green, 2 blue).
    struct PixelRun {
        QString Text;
        int Channel = -1;
        bool operator==(const PixelRun&) const = default;
    };
    static const QStringList& CurveLabels();

    EditorWindowController(std::unique_ptr<EditorViewModel> model, double uiScale, QObject* parent = nullptr);
    ~EditorWindowController() override;

    EditorViewModel* Model() const { return m_model.get(); }
    double UiScale() const { return m_uiScale; }
    int CheckedTab() const { return m_checkedTab; }
    int CheckedLayer() const { return m_checkedLayer; }
    int CheckedCurveTab() const { return m_checkedCurveTab; }
    QStringList CurveTabLabels() const { return m_curveTabLabels; }
    QString PixelText() const { return m_pixelText; }
    bool PeekHeld() const { return m_peekHeld; }
    bool FullScreenHintShown() const { return m_fullScreenHintShown; }
    EditorSaveActions* Saving() const { return m_saving.get(); }
    EditorProjectActions* Projects() const { return m_projects.get(); }
    static constexpr std::chrono::milliseconds FullScreenHintTime{2500};
    // Holding the peek key shows the opening picture; letting go shows the current one again.
    void SetPeekHeld(bool held);

    // The readout's pieces: a capital R, G or B that starts the text or follows a blank, and is followed by a
    // space, is a label; everything else is plain.
    static std::vector<PixelRun> PixelRuns(const QString& text);
    // Rebuilds the readout from the model's text, in the given label colours (already night-mapped).
    void ShowPixelInfo(const QString& text);
    Q_INVOKABLE void SetPixelColours(const QColor& red, const QColor& green, const QColor& blue);

    // The toolbar and the busy strip.
    Q_INVOKABLE void OnZoomFit(halvorn::app::EditCanvasItem* canvas);
    Q_INVOKABLE void OnZoomActual(halvorn::app::EditCanvasItem* canvas);
    Q_INVOKABLE void OnCancel();
    // The canvas's reports.
    Q_INVOKABLE void OnCanvasViewChanged(halvorn::app::EditCanvasItem* canvas);
    Q_INVOKABLE void OnPointerOverImage(const QVariant& point);
    // The history.
    Q_INVOKABLE void OnUndo();
    Q_INVOKABLE void OnRedo();
    Q_INVOKABLE void OnHistoryClick(const QVariant& tag);
    // The tabs, the layer bar and the cards.
    Q_INVOKABLE void OnInspectorTab(const QString& tag);
    Q_INVOKABLE void ShowInspectorTab(int tab);
    Q_INVOKABLE void ShowLayer(int layer);
    Q_INVOKABLE void AfterStarsChanged();
    Q_INVOKABLE void OnFoldTool(const QString& card);
    // The star separation's buttons and the layer bar's merge; the layer buttons follow the layers when done.
    Q_INVOKABLE void OnRemoveStars();
    Q_INVOKABLE void OnMergeStars();
    Q_INVOKABLE void OnDropStars();
    Q_INVOKABLE void OnSharpen();
    Q_INVOKABLE void OnRemoveGradient();
    Q_INVOKABLE void OnPickBackground();
    Q_INVOKABLE void OnCalibrateStarColors();
    Q_INVOKABLE void OnStampHeal();
    Q_INVOKABLE void OnStampClone();
    // The canvas's click: a background pick while the pick is on.
    Q_INVOKABLE void OnImageClicked(QPointF point);
    // The stars-from menu's rows: a choice of the source, or a picked file; the layer choice follows afterwards,
    // whatever the outcome.
    Q_INVOKABLE void OnStarsFromChoice(int index);
    Q_INVOKABLE void OnStarsFromFile(const QUrl& file);
    Q_INVOKABLE void OnDenoise();
    Q_INVOKABLE void OnCurveChannel(const QString& tag);
    Q_INVOKABLE void UpdateCurveTabs();
    Q_INVOKABLE void OnResetCurve();
    // The layer's whole look back to its base look; the channel buttons follow.
    Q_INVOKABLE void OnResetLook();
    // A number in a display pattern such as "+0.0;-0.0;0.0", in the user's culture.
    Q_INVOKABLE QString FormatLike(double value, const QString& pattern) const;
    // The crop bar's inset buttons: the percentage from the button's tag; a tag that is no number does nothing.
    Q_INVOKABLE void OnCropInset(const QString& tag);
    // The window and its canvas: the window's keys go through the editor's key map first.
    Q_INVOKABLE void AttachWindow(QQuickWindow* window, halvorn::app::EditCanvasItem* canvas);
    // The picture alone over the whole screen, or back to the window as it was.
    Q_INVOKABLE void SetFullScreen(bool on);
    Q_INVOKABLE void OnFullScreen() { SetFullScreen(true); }
    // The window closed: the running operation is asked to stop.
    Q_INVOKABLE void OnClosed();
    // Another window took the foreground: keys held for panning and peeking are let go, since their release
    // goes elsewhere.
    Q_INVOKABLE void OnDeactivated(halvorn::app::EditCanvasItem* canvas);

signals:
    void CheckedTabChanged();
    void CheckedLayerChanged();
    void CurveTabsChanged();
    void PixelTextChanged();
    void PeekHeldChanged();
    void FullScreenHintShownChanged();
    // The history changed and its newest step is the one on screen: the list goes back to its top.
    void NewestStepShown();
    // Ctrl+S: the save bar opens its "Save picture…" dialog, as its button does.
    void savePictureRequested(); // lower case: QML names its handler onSavePictureRequested

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnKeyPress(const QKeyEvent& event);
    bool OnKeyRelease(const QKeyEvent& event);
    // Space, seen before the focused control: held, the canvas pans instead of stamping.
    bool OnSpaceDown(const QKeyEvent& event);
    bool OnSpaceUp(const QKeyEvent& event);
    void SetPanHeld(bool held);
    // Starts an operation and puts the layer choice back in step when it has ended, whatever its outcome.
    void RunThenAfterStarsChanged(const std::function<void()>& start);
    bool InTextBox() const;
    void ShowFullScreenHint(bool shown);

    std::unique_ptr<EditorViewModel> m_model;
    double m_uiScale = 1.0;
    int m_checkedTab = 0;
    int m_checkedLayer = 0;
    int m_checkedCurveTab = 0;
    QStringList m_curveTabLabels;
    QString m_pixelText;
    bool m_peekHeld = false;
    QPointer<QQuickWindow> m_window;
    QPointer<EditCanvasItem> m_canvas;
    QWindow::Visibility m_visibilityBeforeFullScreen = QWindow::Windowed;
    int m_fullScreenGeneration = 0;
    bool m_fullScreenHintShown = false;
    std::unique_ptr<UiTimer> m_hintTimer;
    std::array<QColor, 3> m_pixelColours;
    std::unique_ptr<EditorSaveActions> m_saving;
    std::unique_ptr<EditorProjectActions> m_projects;
};

} // namespace halvorn::app
