#pragma once

namespace halvorn::app {

// The widths the workspace's panes are shown at in the room the window leaves them. Each pane asks for the width
// its splitter gave it (a folded strip asks for its own fixed width, a hidden pane for none); what the panes ask
// for is never changed here, so a window made wide again shows them at those widths once more.
//
// When the panes and the content area's minimum do not fit, they give way in this order, each down to the width
// named: the frame list to the room of its first four columns (Frame, Trail, FWHM and Stars), the workspace rail to
// its narrowest, the inspector to its narrowest, and then the list to its narrowest (it scrolls sideways). A strip
// never gives way. Where even that leaves the content area less than its minimum, the inspector's dock folds to its
// strip (DockFits); only when the user opens it there anyway does the content area go under its minimum, taking
// what is left, so the workspace never reaches past the window's edge.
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
    // The list's first four columns at their first widths (160 + 78 + 88 + 80) and the pane's edge line.
    static constexpr double ListFourColumns = 407;

    // room: the workspace's width less its splitters.
    static Widths Fit(double room, Widths wanted);
    // Whether the inspector's dock fits beside the rail and the list at their narrowest (or the narrower widths they
    // ask for) and the content area's minimum; room: the workspace's width less its splitters, the dock's included.
    static bool DockFits(double room, double rail, double list);
};

} // namespace halvorn::app
