#pragma once

#include <limits>
#include <optional>

namespace halvorn::app {

// The drag of one of the workspace's pane splitters. A press picks the pane; every move changes its width by the
// pointer's travel since the last move (not since the press), clamped to the pane's limits, so a pointer that ran
// past a limit changes the width again as soon as it turns back. The inspector lies right of its splitter and
// grows as the pointer moves left. One drag at a time: a press on another splitter replaces it.
//
// A pane in a window too narrow for it shows less than the width it asks for; the drag starts from the width
// shown, or the first moves would change only a width nobody sees. A press alone changes no width.
class SplitterDrag {
public:
    enum class Pane { Rail, List, Inspector };
    // The shown width of a pane that shows all it asks for.
    static constexpr double Unnarrowed = std::numeric_limits<double>::infinity();

    struct Limits {
        double Minimum;
        double Maximum;
    };
    static Limits LimitsOf(Pane pane);

    // Starts a drag of the pane's splitter at the pointer's horizontal position in the view, the pane showing
    // shownWidth.
    void Press(Pane pane, double x, double shownWidth = Unnarrowed);
    // The dragged pane's new width, given its width now and the pointer's position; none while no drag is on.
    std::optional<double> Move(double x, double width);
    // Ends the drag: a release, or the pointer's capture taken away.
    void End() { m_pane.reset(); }

    std::optional<Pane> Dragged() const { return m_pane; }

private:
    std::optional<Pane> m_pane;
    double m_lastX = 0;
    double m_shownWidth = Unnarrowed;
};

} // namespace halvorn::app
