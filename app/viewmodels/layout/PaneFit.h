#pragma once

namespace halvorn::app {

// The widths the workspace's panes are shown at in the room the window leaves them. Each pane asks for the width
// its splitter gave it (a folded strip asks for its own fixed width, a hidden pane for none); what the panes ask
// for is never changed here, so a window made wide again shows them at those widths once more.
//
// When the panes and the content area's minimum do not fit, the frame list gives way first (it scrolls sideways
// and is the widest), then the workspace rail, then the inspector, each down to its narrowest; a strip never
// gives way. Only in a window too narrow for every pane at its narrowest does the content area go under its
// minimum, taking what is left, so the workspace never reaches past the window's edge.
class PaneFit {
public:
    struct Widths {
        double Rail = 0;
        double List = 0;
        double Inspector = 0;
    };

    static constexpr double ContentMinimum = 380;
    static constexpr double RailNarrowest = 180;
    static constexpr double ListNarrowest = 220;
    static constexpr double InspectorNarrowest = 240;

    // room: the workspace's width less its splitters.
    static Widths Fit(double room, Widths wanted);
};

} // namespace halvorn::app
