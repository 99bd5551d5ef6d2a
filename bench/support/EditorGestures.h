#pragma once

// What a user does with the editor window open: a wheel zoom, a pan at 1:1 and a drag of a tone-curve point, each
// 60 inputs timed to their frames on screen, then waited on until the last edit's preview is drawn.
#include "support/UiWindow.h"
#include "support/WindowInput.h"

#include "viewmodels/editor/EditorLookControls.h"
#include "viewmodels/editor/EditorSidebar.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "window/EditCanvasItem.h"
#include "window/EditorOpener.h"
#include "window/EditorWindowController.h"

#include <QPoint>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantList>

#include <stdexcept>
#include <vector>

namespace halvorn::bench {

class EditorGestures {
public:
    static constexpr int Frames = 60;   // inputs a gesture
    static constexpr int PanStep = 7;   // window pixels a move
    static constexpr int CurveStep = 3; // window pixels a move

    // The open editor window, set to the editor probe's size.
    explicit EditorGestures(const app::EditorOpener& opener)
        : m_window(opener.Window()), m_controller(opener.Controller()) {
        if (m_window == nullptr || m_controller == nullptr) {
            throw std::runtime_error("no editor window is open");
        }
        m_window->resize(1600, 1000);
        m_canvas = qobject_cast<app::EditCanvasItem*>(Named(m_window->contentItem(), QStringLiteral("Canvas")));
        if (m_canvas == nullptr) {
            throw std::runtime_error("the editor has no canvas");
        }
        Settle();
    }

    // Until the preview of the last edit is drawn.
    void Settle() const {
        WaitUntil([&] { return m_controller->Model()->RenderSettled(); });
        FrameWaiter(*m_window).Show();
    }

    // A notch in, then a notch out, about the canvas's centre.
    std::vector<double> Zoom() {
        FrameWaiter frames(*m_window);
        const QPoint at = CanvasCentre();
        std::vector<double> ms;
        for (int i = 0; i < Frames; ++i) {
            ms.push_back(frames.Show([&] { Wheel(*m_window, at, i % 2 == 0 ? 1 : -1); }));
        }
        Settle();
        return ms;
    }

    // At 1:1, a drag there and back over the canvas; fitted again after.
    std::vector<double> Pan() {
        m_controller->OnZoomActual(m_canvas);
        Settle();
        FrameWaiter frames(*m_window);
        QPoint at = CanvasCentre();
        Press(*m_window, at);
        std::vector<double> ms;
        for (int i = 0; i < Frames; ++i) {
            at.rx() += i < Frames / 2 ? PanStep : -PanStep;
            ms.push_back(frames.Show([&] { MoveTo(*m_window, at); }));
        }
        Release(*m_window, at);
        m_controller->OnZoomFit(m_canvas);
        Settle();
        return ms;
    }

    // A point made in the middle of the master curve and dragged up and back down: one edit in the history.
    std::vector<double> CurveDrag() {
        QQuickItem& curves = Curves();
        const QVariantList before = m_controller->Model()->Look()->CurrentCurvePoints();
        FrameWaiter frames(*m_window);
        QPoint at = InWindow(curves, {curves.width() / 2, curves.height() / 2});
        Press(*m_window, at);
        std::vector<double> ms;
        for (int i = 0; i < Frames; ++i) {
            at.ry() += i < Frames / 2 ? -CurveStep : CurveStep;
            ms.push_back(frames.Show([&] { MoveTo(*m_window, at); }));
        }
        Release(*m_window, at);
        Settle();
        if (m_controller->Model()->Look()->CurrentCurvePoints() == before) {
            throw std::runtime_error("the drag did not bend the curve");
        }
        return ms;
    }

    // The curve straight again, as its Reset link makes it.
    void ResetCurve() {
        m_controller->OnResetCurve();
        Settle();
    }

private:
    QPoint CanvasCentre() const { return InWindow(*m_canvas, {m_canvas->width() / 2, m_canvas->height() / 2}); }

    // The curve control, its card unfolded and scrolled into the window.
    QQuickItem& Curves() {
        if (!m_controller->Model()->Inspector()->CurvesOpen()) {
            m_controller->OnFoldTool(QStringLiteral("curves"));
        }
        QQuickItem* curves = nullptr;
        WaitUntil([&] {
            curves = Named(m_window->contentItem(), QStringLiteral("Curves"));
            return curves != nullptr && curves->isVisible() && curves->height() > 100;
        });
        QQuickItem* scroll = Named(m_window->contentItem(), QStringLiteral("InspectorScroll"));
        if (curves == nullptr || scroll == nullptr) {
            throw std::runtime_error("the editor shows no curve control");
        }
        auto* flickable = qvariant_cast<QQuickItem*>(QQmlProperty::read(scroll, QStringLiteral("contentItem")));
        const double below =
            InWindow(*curves, {0, curves->height()}).y() - InWindow(*scroll, {0, scroll->height()}).y();
        if (below > 0 && flickable != nullptr) {
            QQmlProperty::write(flickable, QStringLiteral("contentY"),
                                QQmlProperty::read(flickable, QStringLiteral("contentY")).toDouble() + below + 20);
        }
        FrameWaiter(*m_window).Show();
        return *curves;
    }

    QQuickWindow* m_window;
    app::EditorWindowController* m_controller;
    app::EditCanvasItem* m_canvas = nullptr;
};

} // namespace halvorn::bench
