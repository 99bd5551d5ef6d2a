/*
 * Turns a workflow's steps and input links into card boxes, link routes and lane rectangles. Of
 * does the whole job: it derives levels from the inputs, merges filter variants through VariantOf,
 * counts cards per level and hands the counts to ChooseLanes. A box follows from lane, level and
 * slot, so links and cards are placed only after these three are settled. Levels come out of a
 * single pass, so a step has to stand after its sources in workflow.Nodes to land below them. Step
 * ids are the keys of every lookup and need to be unique.
 */
#include "viewmodels/workflow/WorkflowGraphLayout.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <tuple>

namespace halvorn::app {
namespace {

// CardWidth 200 plus the gap of 30 that LaneWidth counts; change both together or cards drift out
// of their lane's width.
constexpr double Pitch = 230;      // cards of one level
// CardHeight 92 plus CardGap 36; the lane height is computed from those two, so this has to stay
// their sum.
constexpr double LevelPitch = 128; // levels
constexpr double FirstRow = 34;
constexpr double FirstLane = 16;
// Holds the corridor of links that change lanes, which runs in its middle, 28 before the next
// lane.
constexpr double LaneGap = 56;
constexpr double CardGap = 36;

// The pointer leads into the caller's vector and is good only while that vector stays unchanged;
// null when no view has the id.
const StepView* ViewIn(const std::vector<StepView>& views, const std::string& id) {
    for (const StepView& view : views) {
        if (view.Id == id) return &view;
    }
    return nullptr;
}

} // namespace

std::optional<WorkflowGraphLayout::Variant> WorkflowGraphLayout::VariantOf(const std::string& title) {
    // Whole words and exact case only: "R2" or "HA" does not match. Static, so the expression is
    // built once.
    static const std::regex words(R"(\b(LRGB|RGB|SII|OIII|Ha|HOO|SHO|L|R|G|B)\b)");
    std::smatch last;
    bool found = false;
    // Runs to the end to keep the last match: "Combine R and G" gives the word "G" and the
    // grouping title "Combine R and •".
    for (auto it = std::sregex_iterator(title.begin(), title.end(), words); it != std::sregex_iterator(); ++it) {
        last = *it;
        found = true;
    }
    if (!found) {
        return std::nullopt;
    }
    std::string grouping = title;
    grouping.replace(static_cast<std::size_t>(last.position(0)), static_cast<std::size_t>(last.length(0)), "•");
    return Variant{grouping, last.str(0)};
}

std::map<std::string, int> WorkflowGraphLayout::NumbersOf(const Workflow& workflow) {
    std::map<std::string, int> numbers;
    for (std::size_t i = 0; i < workflow.Nodes.size(); ++i) numbers[workflow.Nodes[i].Id] = static_cast<int>(i) + 1;
    return numbers;
}

double WorkflowGraphLayout::LaneWidth(int cards) {
    // Zero cards still take one card's width: 0 and 1 give 200, 3 give 3 * 200 + 2 * 30 = 660.
    return std::max(cards, 1) * CardWidth + std::max(cards - 1, 0) * 30.0;
}

WorkflowGraphLayout::Lanes WorkflowGraphLayout::ChooseLanes(int levels, const std::map<int, int>& cardsPerLevel,
                                                            double fitWidth, double fitHeight) {
    if (fitWidth <= 0 || fitHeight <= 0) {
        return {1.0, 1, levels};
    }
    const auto cardsOf = [&cardsPerLevel](int level) {
        const auto found = cardsPerLevel.find(level);
        return found == cardsPerLevel.end() ? 0 : found->second;
    };
    // Scale 0 lets the first candidate replace this start value, unless the room is so small that
    // its scale is 0.02 or less.
    Lanes best{0, 1, levels};
    for (int i = 1; i <= std::min(6, levels); ++i) {
        const int perLane = (levels + i - 1) / i;
        const int lanes = (levels + perLane - 1) / perLane;
        // Rounding up can leave fewer lanes than asked for. 5 levels in 4 lanes means 2 per lane
        // and so 3 lanes, which i = 3 has already tried.
        if (lanes != i) continue;
        double width = (i - 1) * LaneGap + 32;
        for (int j = 0; j < lanes; ++j) {
            int widest = 1;
            for (int v = j * perLane; v < std::min((j + 1) * perLane, levels); ++v) widest = std::max(widest, cardsOf(v));
            width += LaneWidth(widest);
        }
        const double height = perLane * CardHeight + 68 + (perLane - 1) * CardGap;
        // 6 levels of one card in a room of 900 by 500: one lane is 800 high and gives 0.625; two
        // lanes are 488 by 416, fit at scale 1 and win.
        const double s = std::min({1.0, fitWidth / width, fitHeight / height});
        // Another lane has to gain more than 0.02, so a near tie keeps the fewer lanes.
        if (s > best.Scale + 0.02) {
            best = {s, lanes, perLane};
        }
        if (s >= 1) break;
    }
    // Below 0.75 the scale no longer follows the room, and the graph may then be larger than the
    // room given.
    best.Scale = std::max(0.75, best.Scale);
    return best;
}

WorkflowGraphLayout WorkflowGraphLayout::Of(const Workflow& workflow, const std::vector<StepView>& views,
                                            const std::string& selectedId, double fitWidth, double fitHeight,
                                            const std::string& runAtId) {
    WorkflowGraphLayout layout;
    const std::vector<WorkNode>& nodes = workflow.Nodes;
    // Levels: one below the highest of the steps an input comes from.
    std::map<std::string, int> level;
    // Starts at -1 so that a workflow without steps comes to 0 levels.
    int highest = -1;
    for (const WorkNode& node : nodes) {
        int own = 0;
        for (const auto& [port, edge] : node.Inputs) {
            // A source that is unknown or comes later in the list has no level yet and does not
            // push this step down. Sources on levels 0 and 2 put it on level 3.
            const auto from = level.find(edge.From);
            if (from != level.end()) own = std::max(own, from->second + 1);
        }
        level[node.Id] = own;
        highest = std::max(highest, own);
    }
    // Groups: the filter variants of one step on one level share a card.
    using GroupKey = std::tuple<std::string, std::string, int, int, bool>;
    // Holds indexes, not references, because groups may reallocate as it grows.
    std::map<GroupKey, std::size_t> groupOf;
    std::vector<std::vector<const WorkNode*>> groups;
    for (const WorkNode& node : nodes) {
        const std::optional<Variant> variant = VariantOf(node.Title);
        if (variant) {
            // All five parts have to agree, so variants on different levels, or an optional and a
            // required one, keep separate cards.
            const GroupKey key{node.Tool.value_or(""), variant->GroupingTitle, level[node.Id],
                               static_cast<int>(node.Kind), node.Optional};
            if (const auto found = groupOf.find(key); found != groupOf.end()) {
                groups[found->second].push_back(&node);
                continue;
            }
            groupOf[key] = groups.size();
        }
        groups.push_back({&node});
    }
    // Slots: the next free place on the group's level.
    std::map<int, int> cardsPerLevel;
    std::map<std::string, int> slot;
    for (const auto& group : groups) {
        // Counts cards, not steps: all members of a group get one slot, and the next group on that
        // level the following one.
        const int own = cardsPerLevel[level[group.front()->Id]]++;
        for (const WorkNode* member : group) slot[member->Id] = own;
    }
    const int levels = highest + 1;
    const Lanes lanes = ChooseLanes(levels, cardsPerLevel, fitWidth, fitHeight);
    layout.Scale = lanes.Scale;
    // PerLane is 0 for a workflow without steps; the floor of 1 keeps the divisions below valid.
    const int perLane = std::max(lanes.PerLane, 1);
    const int laneCount = levels > 0 ? (levels + perLane - 1) / perLane : 1;
    std::vector<int> laneCards(static_cast<std::size_t>(laneCount), 1);
    for (const auto& [v, cards] : cardsPerLevel) {
        int& widest = laneCards[static_cast<std::size_t>(v / perLane)];
        widest = std::max(widest, cards);
    }
    std::vector<double> laneX(static_cast<std::size_t>(laneCount), FirstLane);
    // With one card in the first lane, the second starts at 16 + 200 + 56 = 272.
    for (std::size_t i = 1; i < laneX.size(); ++i) laneX[i] = laneX[i - 1] + LaneWidth(laneCards[i - 1]) + LaneGap;
    const double laneHeight = perLane * CardHeight + (perLane - 1) * CardGap;
    const auto boxOf = [&](const std::string& id) {
        // With 3 levels per lane, level 4 in slot 1 stands in lane 1, row 1: X is laneX[1] + 230,
        // Y is 128 + 34 = 162.
        const int v = level[id];
        return Rect{laneX[static_cast<std::size_t>(v / perLane)] + slot[id] * Pitch, (v % perLane) * LevelPitch + FirstRow,
                    CardWidth, CardHeight};
    };
    // Links, each once; routed round the cards when they skip a level or change lanes.
    std::set<std::tuple<std::string, bool, double, double, double, double>> seen;
    for (const WorkNode& target : nodes) {
        for (const auto& [port, edge] : target.Inputs) {
            // Has to come before boxOf, whose operator[] would add an unknown source to the maps
            // at level 0.
            if (!level.contains(edge.From)) continue;
            const Rect from = boxOf(edge.From);
            const Rect to = boxOf(target.Id);
            const bool reference = port == "ref";
            // Members of a group share a box, so the parallel links of R, G and B between two
            // shared cards fall together into one.
            if (!seen.insert({edge.Port, reference, from.X, from.Y, to.X, to.Y}).second) continue;
            const int fromLane = level[edge.From] / perLane;
            const int toLane = level[target.Id] / perLane;
            std::optional<double> corridor;
            if (fromLane != toLane) {
                corridor = laneX[static_cast<std::size_t>(toLane)] - 28;
            } else if (level[target.Id] - level[edge.From] >= 2) {
                // Just right of the lane's widest row, within the 14 that the lane's rectangle
                // reaches beyond its cards.
                corridor = laneX[static_cast<std::size_t>(fromLane)] + LaneWidth(laneCards[static_cast<std::size_t>(fromLane)]) + 7;
            }
            const Point start{from.X + 100, from.Y + from.Height};
            const Point end{to.X + 100, to.Y - 2};
            Edge link{from, to, edge.Port == "main" ? std::string() : edge.Port, std::nullopt, reference};
            if (corridor) {
                // Down 18, across to the corridor, along it, back across 18 above the target, then
                // down into it. 18 is half of CardGap, so the level stretches run midway between
                // rows.
                link.Route = std::array<Point, 6>{start, Point{start.X, start.Y + 18}, Point{*corridor, start.Y + 18},
                                                  Point{*corridor, to.Y - 18}, Point{end.X, to.Y - 18}, end};
            }
            layout.Edges.push_back(std::move(link));
        }
    }
    // Cards: numbered in workflow order, each shown by its running, selected or next-to-run member.
    const std::map<std::string, int> number = NumbersOf(workflow);
    for (const WorkNode& node : nodes) {
        const StepView* view = ViewIn(views, node.Id);
        if (view && view->State == NodeState::Running) {
            layout.FocusStepId = node.Id;
            break;
        }
    }
    // Reached with an empty id only when no view is running; a running step outranks both the
    // run's position and the selection.
    if (layout.FocusStepId.empty()) layout.FocusStepId = runAtId.empty() ? selectedId : runAtId;
    for (const auto& group : groups) {
        Card card;
        const WorkNode* representative = nullptr;
        // The three loops are ranked: a running member wins, then the selected one, then the first
        // still to run. Each sets the representative only while there is none.
        for (const WorkNode* member : group) {
            card.Members.push_back(member->Id);
            const StepView* view = ViewIn(views, member->Id);
            if (!representative && view && view->State == NodeState::Running) representative = member;
            card.Selected = card.Selected || member->Id == selectedId;
        }
        for (const WorkNode* member : group) {
            if (!representative && member->Id == selectedId) representative = member;
        }
        for (const WorkNode* member : group) {
            const StepView* view = ViewIn(views, member->Id);
            // Only an optional step can count as switched off, and its view's flag goes before the
            // workflow's.
            const bool switchedOff = member->Optional && !(view ? view->Enabled : member->Enabled);
            // A member without a view counts as still to run. With R fresh and G and B not, G is
            // shown.
            if (!representative && !(view && view->Fresh) && !switchedOff) representative = member;
        }
        // When every member is fresh or switched off, the first one stands for the card.
        card.Representative = (representative ? representative : group.front())->Id;
        const int first = number.at(group.front()->Id);
        const int last = number.at(group.back()->Id);
        // The range names the first and last member only; steps numbered in between may sit on
        // other cards.
        card.Number = group.size() == 1 ? std::to_string(first) : std::to_string(first) + "–" + std::to_string(last);
        card.Box = boxOf(group.front()->Id);
        if (std::ranges::find(card.Members, layout.FocusStepId) != card.Members.end()) {
            layout.FocusCard = card.Box;
        }
        layout.Cards.push_back(std::move(card));
    }
    const double right = laneX.back() + LaneWidth(laneCards.back());
    // FirstLane is the margin on both sides, as in the 32 ChooseLanes adds: a single lane of one
    // card is 16 + 200 + 16 = 232 wide.
    layout.Width = FirstLane + right;
    layout.Height = laneHeight + 68;
    if (laneCount >= 2) {
        for (std::size_t i = 0; i < laneX.size(); ++i) {
            // Each rectangle reaches 14 beyond its cards on all sides, which leaves 28 free
            // between neighbouring lanes.
            layout.LaneRects.push_back({laneX[i] - 14, 20, LaneWidth(laneCards[i]) + 28, laneHeight + 28});
        }
    }
    return layout;
}

} // namespace halvorn::app
