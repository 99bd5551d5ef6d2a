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

namespace {

// A burst of view reports renders once, this long after the last.
constexpr std::chrono::milliseconds ViewSettle{140};

// A whole-picture render as the UI thread takes it over.
struct RenderedPreview {
    PreviewImage Image;
    PreviewBitmap::Histograms Histograms{};
    QImage Bitmap;
};

// A detail render and its bitmap.
struct RenderedCrop {
    PreviewImage Image;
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

QList<int> ListOf(const PreviewBitmap::Histogram& histogram) {
    return QList<int>(histogram.begin(), histogram.end());
}

} // namespace

void EditorViewModel::RequestRender() {
    ++m_counters.RenderRequests;
    m_renderDirty = true;
    if (!m_renderRunning) {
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
        SetCrop(QImage());
        SetCropRect(QRectF());
    }
}

bool EditorViewModel::NeedsCrop() const {
    return DetailWindow::Needed(m_viewRect, m_viewZoom, m_pipeline->Layer()->Bin());
}

QRect EditorViewModel::CropWindow() const {
    return DetailWindow::Of(m_viewRect, m_imageWidth, m_imageHeight);
}

bool EditorViewModel::RenderSettled() const {
    return !m_renderRunning && !m_viewTimer->IsActive() && m_beforeRendering == 0;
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
        [pipeline = m_pipeline, window, &night = m_services.Night] {
            auto rendered = std::make_shared<RenderedCrop>();
            rendered->Image = pipeline->RenderCrop(window.x(), window.y(), window.width(), window.height());
            rendered->Bitmap = PreviewBitmap::ToBitmap(rendered->Image, night);
            return rendered;
        },
        [this, placed = DetailWindow::Rendered(window, m_imageWidth, m_imageHeight)](
            std::shared_ptr<RenderedCrop> rendered) {
            // A detail render overtaken by a new request or a zoom-out is dropped.
            if (!m_renderDirty && NeedsCrop()) {
                SetCrop(std::move(rendered->Bitmap));
                m_lastCrop = std::move(rendered->Image);
                SetCropRect(QRectF(placed));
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
        [pipeline = m_pipeline, &night = m_services.Night] {
            auto rendered = std::make_shared<RenderedPreview>();
            rendered->Image = pipeline->RenderPreview();
            rendered->Histograms = PreviewBitmap::HistogramsOf(rendered->Image.Pixels);
            rendered->Bitmap = PreviewBitmap::ToBitmap(rendered->Image, night);
            return rendered;
        },
        [this](std::shared_ptr<RenderedPreview> rendered) {
            m_histograms = rendered->Histograms;
            SetHistogram(ListOf((*m_histograms)[std::clamp(m_curveChannel, 0, 3)]));
            SetPreview(std::move(rendered->Bitmap));
            m_lastPreview = std::move(rendered->Image);
            if (m_pointerPoint) {
                ShowPixel(*m_pointerPoint);
            }
            RenderPass();
        },
        [this](const std::exception_ptr& error) { RenderFailed(error); });
}

void EditorViewModel::RenderFailed(const std::exception_ptr& error) {
    // The loop ends whatever the failure; the next request starts it again. The last good bitmaps stay.
    m_renderRunning = false;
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

void EditorViewModel::ShowChannelHistogram() {
    if (m_histograms && m_curveChannel >= 0 && m_curveChannel <= 3) {
        SetHistogram(ListOf((*m_histograms)[m_curveChannel]));
    } else {
        SetHistogram({});
    }
}

void EditorViewModel::SetPreview(QImage preview) {
    m_preview = std::move(preview);
    emit PreviewChanged();
    emit ShownPreviewChanged();
}

void EditorViewModel::SetCrop(QImage crop) {
    if (crop.isNull() && m_crop.isNull()) {
        return;
    }
    m_crop = std::move(crop);
    emit CropChanged();
    emit ShownCropChanged();
}

void EditorViewModel::SetCropRect(const QRectF& rect) {
    if (Assign(m_cropRect, rect)) {
        emit CropRectChanged();
    }
}

void EditorViewModel::SetHistogram(QList<int> histogram) {
    if (Assign(m_histogram, std::move(histogram))) {
        emit HistogramChanged();
    }
}

const QImage& EditorViewModel::ShownPreview() const {
    return m_comparingOriginal && !m_beforePreview.isNull() ? m_beforePreview : m_preview;
}

QImage EditorViewModel::ShownCrop() const {
    return m_comparingOriginal ? QImage() : m_crop;
}

bool EditorViewModel::CanCompare() const {
    if (m_openingIndex < 0 || m_openingIndex >= static_cast<int>(m_steps.size())) {
        return false;
    }
    const auto& opening = m_steps[m_openingIndex].Picture;
    // A crop or a quarter turn of a picture that is not square ends the comparison.
    return opening && opening->Width() == m_imageWidth && opening->Height() == m_imageHeight;
}

QString EditorViewModel::BeforeTip() const {
    if (CanCompare()) {
        return QStringLiteral("The picture as it was when the editor opened, at the same zoom and place. Hold the "
                              "backslash key (\\) to peek");
    }
    return QStringLiteral("Off after a crop or a quarter turn: the picture as it was when the editor opened has "
                          "another size, so it cannot be laid over this one. Undo the crop to compare again");
}

void EditorViewModel::SetComparingOriginal(bool comparing) {
    if (!Assign(m_comparingOriginal, comparing)) {
        return;
    }
    emit ComparingOriginalChanged();
    emit ShownPreviewChanged();
    emit ShownCropChanged();
    if (!comparing) {
        return;
    }
    if (!CanCompare()) {
        SetComparingOriginal(false);
        return;
    }
    if (m_beforePreview.isNull() || m_beforeStarsHidden != !m_showStars) {
        RenderBeforeAsync();
    }
}

void EditorViewModel::RefreshCompare() {
    emit CanCompareChanged();
    if (!m_comparingOriginal) {
        return;
    }
    if (!CanCompare()) {
        SetComparingOriginal(false);
    } else if (m_beforeStarsHidden != !m_showStars) {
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
            m_beforePreview = std::move(bitmap);
            m_beforeStarsHidden = hide;
            emit ShownPreviewChanged();
        },
        // A failed before-picture leaves the one there was; the current picture stays on screen.
        [this](const std::exception_ptr&) { --m_beforeRendering; });
}

void EditorViewModel::PointerOver(std::optional<QPointF> point) {
    m_pointerPoint = point;
    if (point) {
        ShowPixel(*point);
    } else {
        SetPixelInfo(QString());
    }
}

void EditorViewModel::ShowPixel(QPointF point) {
    const int x = static_cast<int>(point.x());
    const int y = static_cast<int>(point.y());
    std::string text = PixelReadout::Coordinates(x, y, m_imageWidth, m_imageHeight);
    const ShownColour shown = ShownAt(point);
    if (shown.Found) {
        text += PixelReadout::ShownPart(shown.Red, shown.Green, shown.Blue, m_pipeline->Channels() == 3);
    }
    const auto linear = [&](std::string_view label, LayerKind kind, const std::shared_ptr<EditLayer>& layer) {
        if (!layer) {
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
    SetPixelInfo(QString::fromStdString(text));
}

EditorViewModel::ShownColour EditorViewModel::ShownAt(QPointF point) const {
    const PreviewImage* image = nullptr;
    double u = 0;
    double v = 0;
    if (!m_crop.isNull() && m_lastCrop && m_cropRect.width() > 0 && point.x() >= m_cropRect.left() &&
        point.x() <= m_cropRect.right() && point.y() >= m_cropRect.top() && point.y() <= m_cropRect.bottom()) {
        image = &*m_lastCrop;
        u = (point.x() - m_cropRect.x()) * image->Width / m_cropRect.width();
        v = (point.y() - m_cropRect.y()) * image->Height / m_cropRect.height();
    } else if (m_lastPreview && m_imageWidth > 0 && m_imageHeight > 0) {
        image = &*m_lastPreview;
        u = point.x() * image->Width / m_imageWidth;
        v = point.y() * image->Height / m_imageHeight;
    } else {
        return {};
    }
    if (image->Width <= 0 || image->Height <= 0) {
        return {};
    }
    const int x = std::clamp(static_cast<int>(std::floor(u)), 0, image->Width - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v)), 0, image->Height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * image->Width + x) * 4;
    if (image->Pixels.size() < i + 3) {
        return {};
    }
    return {true, image->Pixels[i + 2], image->Pixels[i + 1], image->Pixels[i]};
}

void EditorViewModel::SetPixelInfo(const QString& text) {
    if (Assign(m_pixelInfo, text)) {
        emit PixelInfoChanged();
        emit ShowPixelInfoChanged();
    }
}

void EditorViewModel::SetPresenting(bool presenting) {
    if (Assign(m_presenting, presenting)) {
        emit PresentingChanged();
        emit ShowPixelInfoChanged();
    }
    // The picture alone on the screen takes no presses of the stamp or the background pick.
    if (presenting) {
        SetStampActive(false);
        SetPickingBackground(false);
    }
}

} // namespace halvorn::app
