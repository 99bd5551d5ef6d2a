/*
 * Keeps the interface scale within the screen's room, along with the rail width and the frames
 * pane switch. A user's pick is checked and stored, an automatic scale is neither, and SetRoom
 * chooses again whenever the room changes without touching the settings. Pane widths are left to
 * PaneFit.
 */
#include "viewmodels/layout/LayoutPanel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/layout/PaneFit.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr double UiScales[] = {1, 1.25, 1.5, 1.75, 2};
constexpr double RailWidest = 560;

QString Percent(double scale) {
    return QString::number(std::lround(scale * 100));
}

} // namespace

LayoutPanel::LayoutPanel(SettingsSaver& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_uiScale(settings.Settings().UiScale) {}

bool LayoutPanel::Fits(double scale) const {
    // An empty room refuses nothing, and scales up to 1 always fit, so SetRoom has a size to fall
    // back on.
    return scale <= 1 || m_room.isEmpty() ||
           (MinimumWidth() * scale <= m_room.width() && MinimumHeight() * scale <= m_room.height());
}

QString LayoutPanel::Refusal(double scale, double kept) const {
    return QStringLiteral("Interface size %1% needs a window of at least %2 × %3, and this screen has room for "
                          "%4 × %5: the size stays at %6%.")
        .arg(Percent(scale))
        .arg(std::ceil(MinimumWidth() * scale))
        .arg(std::ceil(MinimumHeight() * scale))
        .arg(std::floor(m_room.width()))
        .arg(std::floor(m_room.height()))
        .arg(Percent(kept));
}

void LayoutPanel::SetRefusal(const QString& refusal) {
    if (Assign(m_refusal, refusal)) {
        emit UiScaleRefusalChanged();
    }
}

void LayoutPanel::SetUiScale(double scale) {
    if (!m_autoScale && !Fits(scale)) {
        SetRefusal(Refusal(scale, m_uiScale));
        // The choice box shows the scale kept again.
        emit UiScaleChanged();
        return;
    }
    // Cleared ahead of the early return, so picking the scale already in use also removes an old
    // refusal.
    SetRefusal({});
    if (!Assign(m_uiScale, scale)) {
        return;
    }
    if (!m_autoScale) {
        m_settings.Settings().UiScale = scale;
        m_settings.Settings().UiScalePicked = true;
        m_settings.Request();
    }
    emit UiScaleChanged();
}

// A stored size the screen cannot hold (the window opened on a smaller screen than it was picked on) is not
// applied: the largest size that fits serves on this screen, and the stored pick stays, to come back on a screen
// that holds it.
void LayoutPanel::SetRoom(QSizeF room) {
    m_room = room;
    const double wanted = m_settings.Settings().UiScalePicked ? m_settings.Settings().UiScale : m_uiScale;
    double fitting = 1;
    for (const double scale : UiScales) {
        // The scales ascend, so the last one to pass is the largest: with 1.75 wanted and room for
        // 1.5, the loop ends on 1.5.
        fitting = scale <= wanted && Fits(scale) ? scale : fitting;
    }
    // A wanted scale that fits is used as it is, even if it is not one of the listed steps.
    const double used = Fits(wanted) ? wanted : fitting;
    SetRefusal(used == wanted ? QString() : Refusal(wanted, used));
    if (Assign(m_uiScale, used)) {
        emit UiScaleChanged();
    }
}

QVariantList LayoutPanel::UiScaleOptions() {
    QVariantList options;
    for (const double scale : UiScales) {
        options.push_back(scale);
    }
    return options;
}

void LayoutPanel::ApplyAutoUiScale(double scale) {
    // A scale picked by the user wins over the automatic one.
    if (m_settings.Settings().UiScalePicked) {
        return;
    }
    // While set, SetUiScale skips both the fit test and the storing. It must be reset afterwards,
    // or the next pick by the user would be neither checked nor saved.
    m_autoScale = true;
    SetUiScale(scale);
    m_autoScale = false;
}

void LayoutPanel::SetRailWidth(double width) {
    // NaN and infinity keep the present width, so no signal follows.
    const double kept = std::isfinite(width) ? std::clamp(width, PaneFit::RailNarrowest, RailWidest) : m_railWidth;
    if (Assign(m_railWidth, kept)) {
        emit RailWidthChanged();
    }
}

void LayoutPanel::SetShowFramesPane(bool shown) {
    if (Assign(m_showFramesPane, shown)) {
        emit ShowFramesPaneChanged();
    }
}

QVariantMap LayoutPanel::FitPanes(double room, double rail, double list, double inspector) {
    const PaneFit::Widths shown = PaneFit::Fit(room, {rail, list, inspector});
    return {{QStringLiteral("Rail"), shown.Rail},
            {QStringLiteral("List"), shown.List},
            {QStringLiteral("Inspector"), shown.Inspector}};
}

bool LayoutPanel::DockFits(double room, double rail, double list) {
    return PaneFit::DockFits(room, rail, list);
}

} // namespace halvorn::app
