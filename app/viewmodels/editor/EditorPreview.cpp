#include "viewmodels/editor/EditorViewModel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/editor/DetailWindow.h"
#include "viewmodels/editor/PixelReadout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

namespace halvorn::app {

// A whole-picture render as the UI thread takes it over; the bitmap shows the image's own bytes where it can.
struct RenderedPreview {
    std::shared_ptr<const PreviewImage> Image;
    PreviewBitmap::Histograms Histograms{};
    QImage Bitmap;
};

namespace {

// A burst of view reports renders once, this long after the last.
constexpr std::chrono::milliseconds ViewSettle{140};

// The whole-picture render of a pipeline, made on the pool: on the arena's workers when one is given (an edit's
// render, leaving the window's thread room), on all of them otherwise (the opening's first render, which nothing
// else waits beside).
std::shared_ptr<RenderedPreview> RenderedWhole(EditPipeline& pipeline, const NightVision& night, PreviewArena* arena) {
    auto rendered = std::make_shared<RenderedPreview>();
    const auto render = [&] { rendered->Image = std::make_shared<const PreviewImage>(pipeline.RenderPreview()); };
    if (arena) {
        arena->Run(render);
    } else {
        render();
    }
    rendered->Histograms = PreviewBitmap::HistogramsOf(rendered->Image->Pixels);
    rendered->Bitmap = PreviewBitmap::Over(rendered->Image, night);
    return rendered;
}

// A detail render and its bitmap.
struct RenderedCrop {
    std::shared_ptr<const PreviewImage> Image;
    QImage Bitmap;
};

// Runs work on the pool and hands its value, or what it threw, to the UI thread while the model still exists.
template <typename T>
void OnPoolThenUi(const ViewModelServices& services, std::weak_ptr<void> alive, std::function<T()> work,
                  std::function<void(T)> done, std::function<void(std::exception_ptr)> failed) {
    UiDispatcher& dispatcher = services.Dispatcher;
    services.Pool.RunShort([&dispatcher, alive = std::move(alive), work = std::move(work), done = std::move(done),
                            failed = std::move(failed)] {
        // Posted calls must be copyable; the value may be large, so it is shared rather than copied.
        auto value = std::make_shared<std::optional<T>>();
        std::exception_ptr error;
        try {
            *value = work();
        } catch (...) {
            error = std::current_exception();
        }
        dispatcher.Post([alive, value, error, done, failed] {
            if (alive.expired()) {
                return;
            }
            if (error) {
                failed(error);
                return;
            }
            done(std::move(**value));
        });
    });
}

} // namespace

void EditorViewModel::RequestRender() {
    ++m_counters.RenderRequests;
    m_renderDirty = true;
    // A stack still being read has nothing to draw: its stand-in renders once it is in.
    if (!m_renderRunning && !m_readingFirst) {
        m_renderRunning = true;
        RenderPass();
    }
}

void EditorViewModel::ViewChanged(const QRectF& view, double zoom) {
    m_viewRect = view;
    m_viewZoom = zoom;
    // Restarting the one timer drops the reports before the last.
    m_viewTimer->Start(ViewSettle, false, [this] { RequestRender(); });
    if (!NeedsCrop()) {
        // A stale detail render must not be drawn over a preview of another zoom.
        m_view->DropCrop();
    }
}

bool EditorViewModel::NeedsCrop() const {
    // A stand-in at preview size has no detail to show.
    return !OpeningFullPicture() && DetailWindow::Needed(m_viewRect, m_viewZoom, m_pipeline->Layer()->Bin());
}

QRect EditorViewModel::CropWindow() const {
    return DetailWindow::Of(m_viewRect, m_imageWidth, m_imageHeight);
}

bool EditorViewModel::RenderSettled() const {
    return !m_renderRunning && !m_viewTimer->IsActive() && m_beforeRendering == 0 && !OpeningFullPicture();
}

void EditorViewModel::RenderPass() {
    if (!m_renderDirty) {
        m_renderRunning = false;
        return;
    }
    m_renderDirty = false;
    if (!NeedsCrop()) {
        RenderWhole();
        return;
    }
    const QRect window = CropWindow();
    ++m_counters.CropRenders;
    OnPoolThenUi<std::shared_ptr<RenderedCrop>>(
        m_services.Services, m_alive,
        [pipeline = m_pipeline, arena = m_previewArena, window, &night = m_services.Night] {
            auto rendered = std::make_shared<RenderedCrop>();
            arena->Run([&] {
                rendered->Image = std::make_shared<const PreviewImage>(
                    pipeline->RenderCrop(window.x(), window.y(), window.width(), window.height()));
            });
            rendered->Bitmap = PreviewBitmap::Over(rendered->Image, night);
            return rendered;
        },
        [this, placed = DetailWindow::Rendered(window, m_imageWidth, m_imageHeight)](
            std::shared_ptr<RenderedCrop> rendered) {
            // A detail render overtaken by a new request or a zoom-out is dropped.
            if (!m_renderDirty && NeedsCrop()) {
                m_view->ShowCrop(std::move(rendered->Bitmap), std::move(rendered->Image), QRectF(placed));
            }
            if (m_renderDirty) {
                RenderPass();
                return;
            }
            RenderWhole();
        },
        [this](const std::exception_ptr& error) { RenderFailed(error); });
}

void EditorViewModel::RenderWhole() {
    ++m_counters.PreviewRenders;
    OnPoolThenUi<std::shared_ptr<RenderedPreview>>(
        m_services.Services, m_alive,
        [pipeline = m_pipeline, arena = m_previewArena, &night = m_services.Night] {
            return RenderedWhole(*pipeline, night, arena.get());
        },
        [this](std::shared_ptr<RenderedPreview> rendered) {
            ShowWhole(*rendered);
            RenderPass();
        },
        [this](const std::exception_ptr& error) { RenderFailed(error); });
}

void EditorViewModel::ShowWhole(RenderedPreview& rendered) {
    m_view->ShowPreview(std::move(rendered.Bitmap), std::move(rendered.Image), rendered.Histograms,
                        m_lookControls->CurveChannel());
    if (m_pointerPoint) {
        ShowPixel(*m_pointerPoint);
    }
    if (!m_assessAfterTheWindowDrew) {
        FirstPreviewShown();
    }
}

EditorOpening::StandInSink EditorViewModel::StandInHandOver() {
    UiDispatcher& dispatcher = m_services.Services.Dispatcher;
    const int requests = m_counters.RenderRequests;
    return [this, alive = std::weak_ptr<Alive>(m_alive), &dispatcher, &night = m_services.Night,
            requests](std::shared_ptr<EditPipeline> standIn) {
        // Its first render is made here, before the full planes are balanced beside it.
        std::shared_ptr<RenderedPreview> rendered;
        try {
            rendered = RenderedWhole(*standIn, night, nullptr);
        } catch (...) {
            // The model's own render of the stand-in meets the same fault and says so.
        }
        dispatcher.Post([this, alive, standIn, rendered, requests] {
            if (alive.expired()) {
                return;
            }
            TakeStandIn(standIn);
            if (!rendered) {
                RequestRender();
                return;
            }
            ShowWhole(*rendered);
            // Looks changed while the stack was read may have come after the render took them.
            if (m_counters.RenderRequests != requests) {
                RequestRender();
            } else {
                m_renderDirty = false;
            }
        });
    };
}

void EditorViewModel::RenderFailed(const std::exception_ptr& error) {
    // The loop ends whatever the failure; the next request starts it again. The last good bitmaps stay.
    m_renderRunning = false;
    // Without a first preview the gradient's advice is still made, and the full picture taken.
    FirstPreviewShown();
    const auto show = [this](const std::string& message) {
        SetStatus(QStringLiteral("Could not draw the picture: ") + QString::fromStdString(message), true);
    };
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error& failure) {
        // The engine's argument errors and the operations its state does not allow.
        show(failure.what());
    } catch (const std::bad_alloc&) {
        show("there is not enough memory for it.");
    }
}

bool EditorViewModel::OpeningHasThisSize() const {
    if (m_openingIndex < 0 || m_openingIndex >= static_cast<int>(m_steps.size())) {
        return false;
    }
    const auto& opening = m_steps[m_openingIndex].Picture;
    // A crop or a quarter turn of a picture that is not square ends the comparison.
    return opening && opening->Width() == m_imageWidth && opening->Height() == m_imageHeight;
}

void EditorViewModel::RenderBeforeWhenComparing() {
    if (m_view->ComparingOriginal() && (!m_view->HasBefore() || m_view->BeforeStarsHidden() != !m_showStars)) {
        RenderBeforeAsync();
    }
}

void EditorViewModel::RefreshCompare() {
    m_view->SetCanCompare(OpeningHasThisSize());
    if (m_view->ComparingOriginal() && m_view->BeforeStarsHidden() != !m_showStars) {
        RenderBeforeAsync();
    }
}

void EditorViewModel::RenderBeforeAsync() {
    const EditState& opening = m_steps[m_openingIndex];
    if (!opening.Picture) {
        return;
    }
    const int generation = ++m_beforeGeneration;
    const bool hide = !m_showStars;
    ++m_counters.BeforeRenders;
    ++m_beforeRendering;
    // A pipeline of its own over the opening layers and looks: the live one is not touched.
    OnPoolThenUi<QImage>(
        m_services.Services, m_alive,
        [live = m_pipeline, picture = opening.Picture, stars = opening.Stars, looks = opening.Looks,
         full = m_source.FitFullResolution, hide, &night = m_services.Night] {
            // The live pipeline's baseline is read under its lock, which a save's full render may hold: here,
            // not on the UI thread.
            const EditPipeline::SkyBaselineState baseline = live->SkyBaseline();
            EditPipeline before(picture);
            before.SetFitFullResolution(full);
            before.SetSkyNoiseReference(baseline.SkyNoiseReference, baseline.SkyNoiseReferencePeak);
            before.SetLook(looks[0]);
            before.SetStarsLook(looks[1]);
            before.SetHideStars(hide);
            if (stars) {
                before.SetStars(stars);
            }
            return PreviewBitmap::ToBitmap(before.RenderPreview(), night);
        },
        [this, generation, hide](QImage bitmap) {
            --m_beforeRendering;
            // A before-picture overtaken by a newer one is dropped.
            if (generation != m_beforeGeneration) {
                return;
            }
            m_view->ShowBefore(std::move(bitmap), hide);
        },
        // A failed before-picture leaves the one there was; the current picture stays on screen.
        [this](const std::exception_ptr&) { --m_beforeRendering; });
}

void EditorViewModel::PointerOver(std::optional<QPointF> point) {
    m_pointerPoint = point;
    if (point) {
        ShowPixel(*point);
    } else {
        m_view->SetPixelInfo(QString());
    }
}

void EditorViewModel::ShowPixel(QPointF point) {
    const int x = static_cast<int>(point.x());
    const int y = static_cast<int>(point.y());
    std::string text = PixelReadout::Coordinates(x, y, m_imageWidth, m_imageHeight);
    const EditorView::ShownColour shown = m_view->ShownAt(point, QSize(m_imageWidth, m_imageHeight));
    if (shown.Found) {
        text += PixelReadout::ShownPart(shown.Red, shown.Green, shown.Blue, m_pipeline->Channels() == 3);
    }
    const auto linear = [&](std::string_view label, LayerKind kind, const std::shared_ptr<EditLayer>& layer) {
        // A stand-in's pixels are not the picture's.
        if (!layer || OpeningFullPicture()) {
            return;
        }
        if (const auto values = m_pipeline->LinearAt(kind, x, y)) {
            text += PixelReadout::LinearPart(label, *values, layer->Peak());
        }
    };
    const std::shared_ptr<EditLayer> stars = m_pipeline->Stars();
    linear(stars ? "linear picture" : "linear", LayerKind::Sky, m_pipeline->Layer());
    if (stars && m_showStars) {
        linear("linear stars", LayerKind::Stars, stars);
    }
    m_view->SetPixelInfo(QString::fromStdString(text));
}

} // namespace halvorn::app
