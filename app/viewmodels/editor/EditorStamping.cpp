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

std::shared_ptr<EditLayer> EditorViewModel::LayerToStamp(bool onStars) {
    const std::shared_ptr<EditLayer> picture = m_pipeline->Layer();
    const std::shared_ptr<EditLayer> stars = m_pipeline->Stars();
    const std::shared_ptr<EditLayer>& layer = onStars ? stars : picture;
    const std::size_t i = onStars ? 1 : 0;
    if (layer == m_stampCopies[i]) {
        bool heldElsewhere = false;
        for (int s = 0; s < static_cast<int>(m_steps.size()); ++s) {
            if (s != m_stepIndex && (m_steps[s].Picture == layer || m_steps[s].Stars == layer)) {
                heldElsewhere = true;
                break;
            }
        }
        if (!heldElsewhere) {
            return layer;
        }
    }
    // The steps before keep the layer as it was; the strokes from here on paint a copy of their own.
    auto copy = std::make_shared<EditLayer>(*layer);
    m_pipeline->Set(onStars ? picture : copy, onStars ? copy : stars);
    m_stampCopies[i] = copy;
    return copy;
}

void EditorViewModel::StampStart(QPointF point, bool alt) {
    if (!m_stampActive || m_busy) {
        return;
    }
    // A press while a stroke is held (a release the window never saw) ends that stroke first.
    StampEnd();
    if (alt) {
        m_stamp->SetSource(point);
        m_stamp->SetOffset(std::nullopt);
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
    const bool refreshed = m_pipeline->WithLock([this, point] {
        m_currentStroke->MoveTo(point.x(), point.y());
        return m_currentStroke->Refresh();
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
    m_pipeline->WithLock([this, point] { m_currentStroke->MoveTo(point.x(), point.y()); });
    const auto now = m_services.Services.Clock.Now();
    if (now - m_lastStampRefresh < StampRefreshInterval) {
        return;
    }
    m_lastStampRefresh = now;
    if (m_pipeline->WithLock([this] { return m_currentStroke->Refresh(); })) {
        RequestRender();
    }
}

void EditorViewModel::StampEnd() {
    if (!m_currentStroke) {
        return;
    }
    std::optional<StampPatch> patch = m_pipeline->WithLock([this] { return m_currentStroke->Finish(); });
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
