#include "viewmodels/layout/PaneFit.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

// Takes from the pane as much of the overflow as it can give down to its narrowest (or to the width it asked for,
// when that is narrower still) and returns what is left to take.
double GiveWay(double& width, double narrowest, double over) {
    if (over <= 0) {
        return over;
    }
    const double given = std::min(over, width - std::min(width, narrowest));
    width -= given;
    return over - given;
}

double NonNegative(double width) {
    return std::isfinite(width) ? std::max(width, 0.0) : 0.0;
}

} // namespace

PaneFit::Widths PaneFit::Fit(double room, Widths wanted) {
    Widths shown{NonNegative(wanted.Rail), NonNegative(wanted.List), NonNegative(wanted.Inspector)};
    double over = shown.Rail + shown.List + shown.Inspector + ContentMinimum - NonNegative(room);
    over = GiveWay(shown.List, ListFourColumns, over);
    over = GiveWay(shown.Rail, RailNarrowest, over);
    over = GiveWay(shown.Inspector, InspectorNarrowest, over);
    GiveWay(shown.List, ListNarrowest, over);
    return shown;
}

bool PaneFit::DockFits(double room, double rail, double list) {
    // A room not yet known is no reason to fold the dock.
    if (!std::isfinite(room)) {
        return true;
    }
    const double narrowest = std::min(NonNegative(rail), RailNarrowest) + std::min(NonNegative(list), ListNarrowest) +
                             InspectorNarrowest + ContentMinimum;
    return narrowest <= room;
}

} // namespace halvorn::app
