#include "viewmodels/editor/EditorViewModel.h"

#include <QLocale>

#include <cmath>

// Clone and heal strokes: the layer a stroke paints, its dabs under the pipeline's lock, one step per stroke.
namespace halvorn::app {
namespace {

QString Whole(double value) {
    return QString::number(static_cast<long long>(std::round(value)));
}

// At most five decimals, trailing zeros dropped: 0.12, 0.00123, 1.
QString UpToFiveDecimals(double value) {
    QString text = QString::number(value, 'f', 5);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Thousands grouped with commas, as the invariant culture writes a count: 1,234.
QString Grouped(long long count) {
    QLocale invariant = QLocale::c();
    invariant.setNumberOptions(QLocale::DefaultNumberOptions);
    return invariant.toString(count);
}

} // namespace

void EditorViewModel::SetStampHeal(bool heal) {
    m_stamp->SetHeal(heal);
}

void EditorViewModel::ResizeStamp(bool bigger) {
    m_stamp->Resize(bigger);
}

bool EditorViewModel::StrokePaintsInPlace(bool onStars) const {
    const std::shared_ptr<EditLayer> layer = onStars ? m_pipeline->Stars() : m_pipeline->Layer();
    if (layer != m_stampCopies[onStars ? 1 : 0]) {
        return false;
    }
    for (int s = 0; s < static_cast<int>(m_steps.size()); ++s) {
        if (s != m_stepIndex && (m_steps[s].Picture == layer || m_steps[s].Stars == layer)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<EditLayer> EditorViewModel::LayerToStamp(bool onStars) {
    const std::shared_ptr<EditLayer> picture = m_pipeline->Layer();
    const std::shared_ptr<EditLayer> stars = m_pipeline->Stars();
    if (StrokePaintsInPlace(onStars)) {
        DropPreparedCopy();
        return onStars ? stars : picture;
    }
    // The steps before keep the layer as it was; the strokes from here on paint a copy of their own, made on the
    // pool when the source was picked if it is ready by now.
    const std::shared_ptr<EditLayer>& layer = onStars ? stars : picture;
    std::shared_ptr<EditLayer> copy = TakePreparedCopy(layer);
    if (copy == nullptr) {
        copy = std::make_shared<EditLayer>(*layer);
        ++m_counters.StrokeCopies;
    }
    m_pipeline->Set(onStars ? picture : copy, onStars ? copy : stars);
    m_stampCopies[onStars ? 1 : 0] = copy;
    return copy;
}

void EditorViewModel::PrepareStampCopy() {
    const bool onStars = StarsActive() && m_pipeline->Stars() != nullptr;
    std::shared_ptr<EditLayer> layer = onStars ? m_pipeline->Stars() : m_pipeline->Layer();
    if (m_preparedCopy != nullptr && m_preparedCopy->From == layer) {
        return;
    }
    DropPreparedCopy();
    if (StrokePaintsInPlace(onStars)) {
        return;
    }
    // Read under the pipeline's lock, which every stroke painting in place takes; a stroke's points wait for it
    // rather than the pointer.
    m_preparedCopy = std::make_shared<PreparedCopy>();
    m_preparedCopy->From = layer;
    m_services.Services.Pool.RunShort([prepared = m_preparedCopy, pipeline = m_pipeline, layer = std::move(layer)] {
        auto copy = pipeline->WithLock([&layer] { return std::make_shared<EditLayer>(*layer); });
        const std::scoped_lock lock(prepared->Lock);
        prepared->Copy = std::move(copy);
    });
}

std::shared_ptr<EditLayer> EditorViewModel::TakePreparedCopy(const std::shared_ptr<EditLayer>& layer) {
    std::shared_ptr<EditLayer> copy;
    if (m_preparedCopy != nullptr && m_preparedCopy->From == layer) {
        const std::scoped_lock lock(m_preparedCopy->Lock);
        copy = std::move(m_preparedCopy->Copy);
    }
    DropPreparedCopy();
    return copy;
}

void EditorViewModel::DropPreparedCopy() {
    if (m_preparedCopy == nullptr) {
        return;
    }
    // A copy of a large picture is let go of on the pool too.
    m_services.Services.Pool.RunShort([prepared = std::move(m_preparedCopy)]() mutable { prepared.reset(); });
}

void EditorViewModel::StampStart(QPointF point, bool alt) {
    if (!m_canvasTools->StampActive() || m_busy) {
        return;
    }
    // A press while a stroke is held (a release the window never saw) ends that stroke first.
    StampEnd();
    if (alt) {
        m_stamp->SetSource(point);
        m_stamp->SetOffset(std::nullopt);
        PrepareStampCopy();
        SetStatus(QStringLiteral("Source picked. Paint over what is to be covered."), false);
        return;
    }
    const std::optional<QPoint> offset = m_stamp->OffsetFor(point);
    if (!offset) {
        SetStatus(QStringLiteral("Alt+click a clean spot first: that is what the stamp copies from."), true);
        return;
    }
    m_strokeOnStars = StarsActive() && m_pipeline->Stars() != nullptr;
    m_strokeLayer = LayerToStamp(m_strokeOnStars);
    m_currentStroke = std::make_unique<StampStroke>(*m_strokeLayer, m_stamp->ToOptions(), offset->x(), offset->y());
    m_stampPoints.assign(1, point);
    bool refreshed = false;
    m_pipeline->TryWithLock([this, &refreshed] {
        PaintWaitingPoints();
        refreshed = m_currentStroke->Refresh();
    });
    m_lastStampRefresh = m_services.Services.Clock.Now();
    if (refreshed) {
        RequestRender();
    }
}

void EditorViewModel::StampMove(QPointF point) {
    if (!m_currentStroke) {
        return;
    }
    // A render holding the pipeline's lock never holds up the pointer: the points wait and are painted by the next
    // move that finds the lock free, or by the stroke's end.
    m_stampPoints.push_back(point);
    const auto now = m_services.Services.Clock.Now();
    const bool refresh = now - m_lastStampRefresh >= StampRefreshInterval;
    bool refreshed = false;
    const bool painted = m_pipeline->TryWithLock([this, refresh, &refreshed] {
        PaintWaitingPoints();
        refreshed = refresh && m_currentStroke->Refresh();
    });
    if (!painted || !refresh) {
        return;
    }
    m_lastStampRefresh = now;
    if (refreshed) {
        RequestRender();
    }
}

void EditorViewModel::PaintWaitingPoints() {
    for (const QPointF& point : m_stampPoints) {
        m_currentStroke->MoveTo(point.x(), point.y());
    }
    m_stampPoints.clear();
}

void EditorViewModel::StampEnd() {
    if (!m_currentStroke) {
        return;
    }
    std::optional<StampPatch> patch = m_pipeline->WithLock([this] {
        PaintWaitingPoints();
        return m_currentStroke->Finish();
    });
    m_currentStroke.reset();
    const std::shared_ptr<EditLayer> painted = std::move(m_strokeLayer);
    RequestRender();
    if (!patch) {
        return;
    }
    m_pipeline->PixelsChanged();
    const QString text = (m_strokeOnStars ? QStringLiteral("Stars") : QStringLiteral("Picture")) +
                         (m_stamp->Heal() ? QStringLiteral(": healed") : QStringLiteral(": cloned")) +
                         QStringLiteral(" with the stamp (%1 px, hardness %2 %, opacity %3 %)")
                             .arg(Whole(m_stamp->Radius()), Whole(m_stamp->Hardness() * 100),
                                  Whole(m_stamp->Opacity() * 100));
    const QString status = DescribeStroke(*patch, m_strokeOnStars);
    RecordStamp(text, std::move(*patch), m_strokeOnStars);
    // The history rows are refreshed once the older steps let go of the painted layer.
    LetGoOfPainted(painted);
    SetStatus(status, false);
}

QString EditorViewModel::DescribeStroke(const StampPatch& patch, bool onStars) const {
    const bool hasStars = m_pipeline->Stars() != nullptr;
    const QString what = onStars    ? QStringLiteral("the stars layer")
                         : hasStars ? QStringLiteral("the starless picture")
                                    : QStringLiteral("the picture");
    const std::size_t planes = patch.Before ? patch.Before->size() : 0;
    const std::size_t count = static_cast<std::size_t>(patch.Width) * static_cast<std::size_t>(patch.Height);
    long long changed = 0;
    double meanBefore = 0;
    double meanAfter = 0;
    for (std::size_t j = 0; j < count && planes > 0; ++j) {
        double before = 0;
        double after = 0;
        for (std::size_t p = 0; p < planes; ++p) {
            before += (*patch.Before)[p][j];
            after += (*patch.After)[p][j];
        }
        // NaN compares unequal, so a pixel that is not comparable counts as changed.
        if (!(before == after)) {
            ++changed;
            meanBefore += before / static_cast<double>(planes);
            meanAfter += after / static_cast<double>(planes);
        }
    }
    if (changed == 0) {
        return QStringLiteral("The stroke left %1 as it was: the source is the same as the spot.").arg(what);
    }
    QString text = QStringLiteral("%1 %2 px of %3: their mean level went from %4 to %5.")
                       .arg(m_stamp->Heal() ? QStringLiteral("Healed") : QStringLiteral("Cloned"),
                            Grouped(changed), what,
                            UpToFiveDecimals(meanBefore / static_cast<double>(changed)),
                            UpToFiveDecimals(meanAfter / static_cast<double>(changed)));
    if (hasStars && !onStars) {
        text += QStringLiteral(" A star's halo is in the stars layer: switch to it if the halo is still there.");
    }
    return text;
}

} // namespace halvorn::app
