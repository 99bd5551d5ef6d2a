/*
 * Carries the main window's geometry between the settings and the window. At start, Restore and
 * FirstStart only compute values for the caller to apply. While the window is in use, OnChanged
 * remembers the last normal geometry and puts off the store; Persist copies that geometry into the
 * settings and then calls the save callback, and Close does so at once.
 */
#include "window/WindowGeometry.h"

#include "settings/AppSettings.h"
#include "viewmodels/common/ViewModelServices.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {

namespace {

// How far a stored position may lie outside a working area and still count as on that screen.
constexpr double LeftSlack = 40;
constexpr double RightKeep = 120;
constexpr double TopSlack = 20;
constexpr double BottomKeep = 80;
// The largest share of the working area a first start takes.
constexpr double FirstStartShare = 0.95;

} // namespace

WindowGeometry::WindowGeometry(AppSettings& settings, TimerFactory& timers, std::function<void(SaveWhen)> save,
                               std::function<Snapshot()> current)
    : m_settings(settings), m_timer(timers.Make()), m_save(std::move(save)), m_current(std::move(current)) {}

// Defined here because the unique_ptr member needs UiTimer to be a complete type to delete it.
WindowGeometry::~WindowGeometry() = default;

WindowGeometry::Restored WindowGeometry::Restore(const std::vector<QRect>& workAreas) const {
    Restored restored{.Width = std::max(MinimumWidth, m_settings.Width),
                      .Height = std::max(MinimumHeight, m_settings.Height),
                      .Maximized = m_settings.Maximized};
    if (m_settings.X && m_settings.Y && IsOnScreen(*m_settings.X, *m_settings.Y, workAreas)) {
        restored.Position =
            QPoint(static_cast<int>(std::trunc(*m_settings.X)), static_cast<int>(std::trunc(*m_settings.Y)));
    }
    return restored;
}

bool WindowGeometry::IsOnScreen(double x, double y, const std::vector<QRect>& workAreas) {
    if (std::isnan(x) || std::isnan(y)) {
        return false;
    }
    // With a working area at left 0 and 1920 wide, x passes from -40 to 1800.
    return std::any_of(workAreas.begin(), workAreas.end(), [&](const QRect& area) {
        const double left = area.left();
        const double top = area.top();
        return x >= left - LeftSlack && x <= left + area.width() - RightKeep && y >= top - TopSlack &&
               y <= top + area.height() - BottomKeep;
    });
}

std::optional<WindowGeometry::Placement> WindowGeometry::FirstStart(double scale, const std::optional<Screen>& screen,
                                                                    State state) const {
    // Persist sets X, so the first store ends the first-start case.
    if (m_settings.X || state != State::Normal || !screen || screen->Scaling <= 0) {
        return std::nullopt;
    }
    // Sizes are compared in units, the position goes back to device pixels: a 2880x1800 area at
    // scaling 2 is 1440x900 units, so a 1200x800 window lands 240 pixels right of and 100 below
    // the area's corner.
    const double areaWidth = screen->WorkArea.width() / screen->Scaling;
    const double areaHeight = screen->WorkArea.height() / screen->Scaling;
    // Never below the window's minimum size: on a screen too small for it the window starts at its top left.
    Placement placement{
        .Width = std::max(MinimumWidth, std::min(scale * m_settings.Width, FirstStartShare * areaWidth)),
        .Height = std::max(MinimumHeight, std::min(scale * m_settings.Height, FirstStartShare * areaHeight))};
    const auto centred = [&](double area, double size) {
        return static_cast<int>(std::trunc(std::max(0.0, (area - size) * 0.5) * screen->Scaling));
    };
    placement.Position = QPoint(screen->WorkArea.left() + centred(areaWidth, placement.Width),
                                screen->WorkArea.top() + centred(areaHeight, placement.Height));
    return placement;
}

void WindowGeometry::OnChanged(const Snapshot& now) {
    // A maximized or minimized size must not replace the one the window returns to.
    if (now.WindowState == State::Normal) {
        m_normal = now;
    }
    m_timer->Stop();
    m_timer->Start(StoreDelay, false, [this] { Persist(m_current()); });
}

void WindowGeometry::Persist(const Snapshot& now, SaveWhen when) {
    // The recorded normal geometry wins over `now`, which then supplies only the maximized flag;
    // without a usable record, `now` gives the size and position too.
    const Snapshot& kept = m_normal && m_normal->Width > 0 && m_normal->Height > 0 ? *m_normal : now;
    m_settings.Width = kept.Width;
    m_settings.Height = kept.Height;
    m_settings.X = kept.Position.x();
    m_settings.Y = kept.Position.y();
    m_settings.Maximized = now.WindowState == State::Maximized;
    m_save(when);
}

void WindowGeometry::Close(const Snapshot& now) {
    // Stopped first, so that no delayed store follows the closing one.
    m_timer->Stop();
    Persist(now, SaveWhen::Now);
}

} // namespace halvorn::app
