#pragma once

#include "viewmodels/workflow/StepView.h"
#include "workflow/graph/Workflow.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// Where the workflow graph's cards, lanes and input links stand: steps by dependency level, the filter variants of
// one step on one level sharing a card, levels in one or more vertical lanes chosen to fit the room given, and
// links routed round the cards when they skip a level or change lanes. Device-independent pixels, unscaled.
struct WorkflowGraphLayout {
    struct Rect {
        double X = 0;
        double Y = 0;
        double Width = 0;
        double Height = 0;

        bool operator==(const Rect&) const = default;
    };
    struct Point {
        double X = 0;
        double Y = 0;

        bool operator==(const Point&) const = default;
    };
    struct Edge {
        Rect From;
        Rect To;
        std::string Port; // the source's output port, empty for "main"
        std::optional<std::array<Point, 6>> Route; // none: a direct curve
        bool Reference = false; // the target's input port is "ref"

        bool operator==(const Edge&) const = default;
    };
    struct Card {
        std::vector<std::string> Members; // in workflow order
        std::string Representative;
        std::string Number; // "3", or "3–5" for a group
        Rect Box;
        bool Selected = false;
    };
    struct Lanes {
        double Scale = 1;
        int Count = 1;
        int PerLane = 0;

        bool operator==(const Lanes&) const = default;
    };
    struct Variant {
        std::string GroupingTitle; // the title with the filter word replaced by "•"
        std::string Word;          // "Ha", "OIII", "RGB" ...
    };

    static constexpr double CardWidth = 200;
    static constexpr double CardHeight = 92;

    double Scale = 1;
    double Width = 0;
    double Height = 0;
    std::vector<Card> Cards;
    std::vector<Edge> Edges;
    // One per lane when there are two or more.
    std::vector<Rect> LaneRects;
    // The running step (else the one a run is at, else the selected one), and the box of the card that holds it
    // (none without that card).
    std::string FocusStepId;
    std::optional<Rect> FocusCard;

    // The last filter word of a step title (LRGB, RGB, SII, OIII, Ha, HOO, SHO, L, R, G, B as whole words).
    static std::optional<Variant> VariantOf(const std::string& title);
    static double LaneWidth(int cards);
    // Each step's number, 1, 2, 3 … in the workflow's order: the cards' badges and the run carousel's headers.
    static std::map<std::string, int> NumbersOf(const Workflow& workflow);
    // How many lanes of how many levels fit the room best (scale 0.75 to 1); one lane at scale 1 without room.
    static Lanes ChooseLanes(int levels, const std::map<int, int>& cardsPerLevel, double fitWidth, double fitHeight);
    // The layout of a workflow with its steps' views (state, freshness), the selected step and the room. The focus
    // is the running step, else the step a run is at between two steps (runAtId, empty without a run), else the
    // selected one.
    static WorkflowGraphLayout Of(const Workflow& workflow, const std::vector<StepView>& views,
                                  const std::string& selectedId, double fitWidth, double fitHeight,
                                  const std::string& runAtId = {});
};

} // namespace halvorn::app
