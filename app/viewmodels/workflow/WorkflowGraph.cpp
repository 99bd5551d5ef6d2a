// The chosen workflow's graph as the window draws it: the layout's cards with their steps' looks, the lanes and
// the links.
#include "viewmodels/workflow/WorkflowViewModel.h"

namespace halvorn::app {
namespace {

// QString::fromStdString reads the bytes as UTF-8, so the "•" and "–" the layout puts into its
// texts arrive intact.
QString Text(const std::string& text) { return QString::fromStdString(text); }

QVariantMap RectMap(const WorkflowGraphLayout::Rect& rect) {
    return {{"X", rect.X}, {"Y", rect.Y}, {"Width", rect.Width}, {"Height", rect.Height}};
}

// Who does a step's work, as the card's edge colour says it: the theme's name of the colour.
QString AccentOf(NodeKind kind) {
    // Result leaves the switch and shares the last return with any value outside the enumerators,
    // so a colour name comes back in every case.
    switch (kind) {
    case NodeKind::Input: return QStringLiteral("C_3A8FD6");
    case NodeKind::Tool: return QStringLiteral("C_8E6FD0");
    case NodeKind::Process: return QStringLiteral("C_2FA89A");
    case NodeKind::Result: break;
    }
    return QStringLiteral("C_3FB950");
}

} // namespace

// Gives a null image when the step has no view, no outputs or no thumbnail yet, so callers need no
// checks of their own beforehand.
QImage WorkflowViewModel::ThumbnailOf(const std::string& id) const {
    const StepView* view = ViewOf(id);
    if (!view || !view->Outputs || view->Outputs->empty()) {
        return {};
    }
    // The "main" output is preferred; a step without one shows the first entry of its outputs,
    // which exists because empty outputs have returned above.
    const auto main = view->Outputs->find("main");
    const std::shared_ptr<WorkPicture>& picture = main != view->Outputs->end() ? main->second
                                                                               : view->Outputs->begin()->second;
    if (!picture || !picture->Thumbnail()) {
        return {};
    }
    return BitmapOf(*picture->Thumbnail());
}

WorkflowGraphLayout WorkflowViewModel::GraphLayoutFor(double fitWidth, double fitHeight) const {
    // Without a chosen workflow the default layout goes out: scale 1, no cards, no edges and an
    // empty focus.
    Workflow* workflow = Chosen();
    if (!workflow) {
        return {};
    }
    // While a run goes on, the step it is at stays the focus between two steps (and at a pause, the paused one).
    const std::string runAt = !m_busy ? std::string() : m_pendingPause ? m_pausedId : m_runningId;
    // No selection is passed as an empty id. An empty runAt makes the layout fall back to that
    // selection for its focus.
    return WorkflowGraphLayout::Of(*workflow, m_views, m_selectedNodeId.value_or(""), fitWidth, fitHeight, runAt);
}

QVariantMap WorkflowViewModel::GraphFor(double fitWidth, double fitHeight) const {
    const WorkflowGraphLayout layout = GraphLayoutFor(fitWidth, fitHeight);
    // May be null, but the layout then has no cards, so the card loop that dereferences it does
    // not run. This relies on GraphLayoutFor asking the same Chosen().
    Workflow* workflow = Chosen();
    QVariantList lanes;
    for (const WorkflowGraphLayout::Rect& lane : layout.LaneRects) lanes.push_back(RectMap(lane));
    QVariantList edges;
    for (const WorkflowGraphLayout::Edge& edge : layout.Edges) {
        QVariantList points;
        // Points is a flat list of x, y pairs: twelve numbers for a routed link, four for a direct
        // one.
        if (edge.Route) {
            for (const WorkflowGraphLayout::Point& point : *edge.Route) points << point.X << point.Y;
        } else {
            // The same ends a routed link has: the middle of the 200 wide source card's bottom
            // edge, and 2 above the target's top edge. A source at Y 34 with height 92 starts its
            // link at 126; a target at Y 162 ends it at 160.
            points << edge.From.X + 100 << edge.From.Y + edge.From.Height << edge.To.X + 100 << edge.To.Y - 2;
        }
        edges.push_back(QVariantMap{{"Points", points},
                                    {"Routed", edge.Route.has_value()},
                                    {"Port", Text(edge.Port)},
                                    {"Reference", edge.Reference}});
    }
    QVariantList cards;
    for (const WorkflowGraphLayout::Card& card : layout.Cards) {
        // One member stands for the whole card: id, texts, state, accent and switches below are
        // the representative's, while number, box and selection belong to the card.
        const WorkNode& shown = workflow->Node(card.Representative);
        const StepView* view = ViewOf(shown.Id);
        QVariantList members;
        // A card of one step keeps this list empty, so a filled list means there are variants to
        // tell apart.
        if (card.Members.size() > 1) {
            for (const std::string& id : card.Members) {
                const WorkNode& member = workflow->Node(id);
                const StepView* look = ViewOf(id);
                // Grouped steps differ in their filter word, so the word serves as the short
                // label, with the full title as fallback.
                const auto variant = WorkflowGraphLayout::VariantOf(member.Title);
                members.push_back(QVariantMap{{"Id", Text(id)},
                                              {"Word", Text(variant ? variant->Word : member.Title)},
                                              {"Title", Text(member.Title)},
                                              {"StateText", look ? Text(look->Look.Text) : QString()},
                                              {"StateColour", look ? Text(look->Look.Colour) : QString()},
                                              {"Enabled", look ? look->Enabled : member.Enabled},
                                              {"Optional", member.Optional},
                                              {"Shown", id == card.Representative}});
            }
        }
        // Where a step has a view, the view's Enabled wins over the workflow's own flag; without
        // one the state texts stay empty and the step does not count as running.
        cards.push_back(QVariantMap{{"Id", Text(shown.Id)},
                                    {"Number", Text(card.Number)},
                                    {"X", card.Box.X},
                                    {"Y", card.Box.Y},
                                    {"Title", Text(shown.Title)},
                                    {"Why", Text(shown.Description)},
                                    {"StateText", view ? Text(view->Look.Text) : QString()},
                                    {"StateColour", view ? Text(view->Look.Colour) : QString()},
                                    {"Accent", AccentOf(shown.Kind)},
                                    {"Optional", shown.Optional},
                                    {"Enabled", view ? view->Enabled : shown.Enabled},
                                    {"Selected", card.Selected},
                                    {"Running", view && view->State == NodeState::Running},
                                    {"Members", members}});
    }
    // Width and Height are unscaled, so Scale has to be applied by whoever draws. FocusCard is an
    // invalid QVariant when no card holds the focus, even if FocusStepId is filled.
    return {{"Scale", layout.Scale},     {"Width", layout.Width}, {"Height", layout.Height},
            {"Lanes", lanes},            {"Edges", edges},        {"Cards", cards},
            {"FocusStepId", Text(layout.FocusStepId)},
            {"FocusCard", layout.FocusCard ? QVariant(RectMap(*layout.FocusCard)) : QVariant()}};
}

} // namespace halvorn::app
