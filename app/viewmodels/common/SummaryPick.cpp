/*
 * Builds the captions of a pick from its frame count, its kind and the label of its group, which
 * is read through the pointer on each call.
 */
#include "viewmodels/common/SummaryPick.h"

#include "viewmodels/common/SummaryGroup.h"

namespace halvorn::app {

QString SummaryPick::Text() const {
    return QString::number(Frames.size()) + " " + Kind;
}

QString SummaryPick::Title() const {
    const auto count = Frames.size();
    // One kept frame gives "M31 · Ha - 1 kept frame"; with an empty kind, nine give "M31 · Ha - 9
    // frames".
    QString title = (Group != nullptr ? Group->Label() : QString()) + " - " + QString::number(count);
    if (!Kind.isEmpty()) {
        title += " " + Kind;
    }
    return title + (count == 1 ? " frame" : " frames");
}

QString SummaryPick::ToString() const {
    return "SummaryPick { Group = " + (Group != nullptr ? Group->Label() : QString("none")) + ", Kind = " + Kind +
           ", Frames = " + QString::number(Frames.size()) + ", Text = " + Text() +
           ", Any = " + (Any() ? "True" : "False") + ", Title = " + Title() + " }";
}

} // namespace halvorn::app
