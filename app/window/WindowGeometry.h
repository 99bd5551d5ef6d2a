#pragma once

#include <QPoint>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {

struct AppSettings;
class TimerFactory;
class UiTimer;

// The main window's place and size across runs: what a start restores from the settings, where a first start puts
// the window, and the normal (neither maximized nor minimized) geometry tracked while the user moves and resizes
// it, stored half a second after the last change of a burst and once more on closing. Sizes are device-independent
// units, positions the window system's own (device pixels at scale 1). UI thread only.
class WindowGeometry {
public:
    static constexpr double MinimumWidth = 900;
    static constexpr double MinimumHeight = 560;
    static constexpr std::chrono::milliseconds StoreDelay{500};

    enum class State { Normal, Maximized, Minimized };

    // What the window shows now.
    struct Snapshot {
        State WindowState = State::Normal;
        double Width = 0;
        double Height = 0;
        QPoint Position{};
    };

    // What a start applies before the window is shown: the size (never below the minimum), the stored position
    // when it lies on a screen, and whether to maximize.
    struct Restored {
        double Width = 0;
        double Height = 0;
        std::optional<QPoint> Position{};
        bool Maximized = false;
        bool operator==(const Restored&) const = default;
    };

    // A screen's working area in device pixels and its render scaling (device pixels per unit).
    struct Screen {
        QRect WorkArea;
        double Scaling = 1;
    };

    // The size and centred position of a first start.
    struct Placement {
        double Width = 0;
        double Height = 0;
        QPoint Position{};
        bool operator==(const Placement&) const = default;
    };

    // How a store saves the settings: the store timer's save is only asked for (it is written off the UI thread),
    // the closing store's returns once the file holds it.
    enum class SaveWhen { Soon, Now };

    // save writes the settings file; current reads the window when the store timer fires.
    WindowGeometry(AppSettings& settings, TimerFactory& timers, std::function<void(SaveWhen)> save,
                   std::function<Snapshot()> current);
    ~WindowGeometry();
    WindowGeometry(const WindowGeometry&) = delete;
    WindowGeometry& operator=(const WindowGeometry&) = delete;

    // The stored geometry against the working areas of the screens.
    Restored Restore(const std::vector<QRect>& workAreas) const;
    // Whether a stored position lies on some screen: within 40 left and 120 right, 20 above and 80 below its
    // working area; never for a position that is not a number.
    static bool IsOnScreen(double x, double y, const std::vector<QRect>& workAreas);
    // The first start (no stored position) in the normal state on a known screen: the stored size times the
    // scale, at most 95% of the working area, centred in it. None otherwise.
    std::optional<Placement> FirstStart(double scale, const std::optional<Screen>& screen, State state) const;

    // A move or resize: records the normal geometry and restarts the store timer.
    void OnChanged(const Snapshot& now);
    // Writes the geometry into the settings and saves them.
    void Persist(const Snapshot& now, SaveWhen when = SaveWhen::Soon);
    // The closing store: the timer stopped, the geometry written once more.
    void Close(const Snapshot& now);

private:
    AppSettings& m_settings;
    std::unique_ptr<UiTimer> m_timer;
    std::function<void(SaveWhen)> m_save;
    std::function<Snapshot()> m_current;
    std::optional<Snapshot> m_normal;
};

} // namespace halvorn::app
