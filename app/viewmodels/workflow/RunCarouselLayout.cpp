/*
 * Computes the run carousel's cards from a workflow and the views of its steps. Update picks the
 * steps to show, finds the middle one, then fills each card's texts, picture and place. The middle
 * index is the one thing remembered between calls, so successive updates belong on the same
 * object. RunningText and Place depend on their arguments alone.
 */
#include "viewmodels/workflow/RunCarouselLayout.h"

#include "viewmodels/workflow/WorkflowGraphLayout.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace halvorn::app {
namespace {

constexpr const char* Amber = "#E3B341";
constexpr const char* Green = "#3FB950";
constexpr const char* Grey = "#8B949E";
constexpr const char* Red = "#F85149";

// Returns a pointer into `views`, valid while that vector is unchanged, or null for an unknown id.
const StepView* ViewIn(const std::vector<StepView>& views, const std::string& id) {
    for (const StepView& view : views) {
        if (view.Id == id) return &view;
    }
    return nullptr;
}

// The main output of a step that has run ("main", else its first), or null.
const WorkPicture* PictureOfStep(const std::vector<StepView>& views, const std::string& id) {
    const StepView* view = ViewIn(views, id);
    if (!view || !view->Outputs || view->Outputs->empty()) return nullptr;
    const auto main = view->Outputs->find("main");
    return (main != view->Outputs->end() ? main->second : view->Outputs->begin()->second).get();
}

// Tries the candidates in order and takes the first with a picture; with none, both picture fields
// stay empty.
void ShowPicture(RunCarouselLayout::Card& card, const WorkNode& node, const std::vector<StepView>& views) {
    std::vector<std::string> candidates;
    // A running step may still hold outputs from an earlier run, so its card shows an input
    // instead.
    if (!card.Running) candidates.push_back(node.Id);
    for (const auto& [port, edge] : node.Inputs) candidates.push_back(edge.From);
    for (const std::string& id : candidates) {
        if (const WorkPicture* picture = PictureOfStep(views, id)) {
            card.PictureOf = id;
            // The stamp joins the step's id, its view's revision and the picture's address, so a
            // change in one of them gives a different text.
            card.PictureStamp =
                fmt::format("{}:{}:{}", id, ViewIn(views, id)->Revision, reinterpret_cast<std::uintptr_t>(picture));
            return;
        }
    }
}

} // namespace

std::vector<RunCarouselLayout::Card> RunCarouselLayout::Update(const Workflow& workflow,
                                                                const std::vector<StepView>& views, double progress,
                                                                bool progressKnown, const std::string& status,
                                                                std::chrono::seconds elapsed,
                                                                const std::string& pausedId) {
    std::vector<const WorkNode*> steps;
    for (const WorkNode* node : workflow.Upstream(workflow.ResultId)) {
        const StepView* view = ViewIn(views, node->Id);
        // Steps without a view are dropped here, which is what lets the code below dereference
        // ViewIn's result without a check.
        if (view && !(node->Optional && !view->Enabled)) steps.push_back(node);
    }
    // Moves the middle to the first step that matches. Without a match m_currentIndex keeps its
    // value, so the carousel holds its place between two steps.
    const auto middle = [&](const auto& holds) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (holds(*steps[i])) {
                m_currentIndex = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    // A running step wins over a paused one; the pause is looked up only when nothing runs.
    if (!middle([&](const WorkNode& node) { return ViewIn(views, node.Id)->State == NodeState::Running; }) &&
        !pausedId.empty()) {
        middle([&](const WorkNode& node) { return node.Id == pausedId; });
    }
    const std::map<std::string, int> numbers = WorkflowGraphLayout::NumbersOf(workflow);
    std::vector<Card> cards;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const WorkNode& node = *steps[i];
        const StepView& view = *ViewIn(views, node.Id);
        Card card;
        card.Id = node.Id;
        // Both figures refer to the whole graph, not to the cards shown, so left-out steps can
        // leave gaps: "STEP 1 OF 5" may be followed by "STEP 3 OF 5".
        card.Header = fmt::format("STEP {} OF {}", numbers.at(node.Id), workflow.Nodes.size());
        card.Title = node.Title;
        card.Running = view.State == NodeState::Running;
        if (card.Running) {
            const std::string prefix = node.Title + ": ";
            // With the title "Stretch", the status "Stretch: pass 2" gives "pass 2"; a status that
            // belongs to another step gives no detail.
            card.Detail = status.starts_with(prefix) ? status.substr(prefix.size()) : std::string();
            card.StateText = RunningText(progress, progressKnown, elapsed);
            card.StateColour = Amber;
        } else {
            card.Detail = view.State == NodeState::Skipped ? view.Note : std::string();
            // Skipped and Failed are tested before Fresh, so a fresh step that was skipped does
            // not read "Done".
            if (view.State == NodeState::Skipped) {
                card.StateText = "Skipped";
                card.StateColour = Grey;
            } else if (view.State == NodeState::Failed) {
                card.StateText = "Failed";
                card.StateColour = Red;
            } else if (view.Fresh) {
                card.StateText = "Done · " + SecondsText(view.Seconds);
                card.StateColour = Green;
            } else {
                card.StateText = "Waiting";
                card.StateColour = Grey;
            }
        }
        ShowPicture(card, node, views);
        Place(card, static_cast<int>(i) - m_currentIndex);
        cards.push_back(std::move(card));
    }
    return cards;
}

std::string RunCarouselLayout::RunningText(double progress, bool progressKnown, std::chrono::seconds elapsed) {
    // A known progress of 0 still reads "Running"; 0.424 reads "42%".
    const std::string base =
        progressKnown && progress > 0 ? fmt::format("{}%", static_cast<int>(std::lround(progress * 100))) : "Running";
    // A negative time counts as zero. Minutes are not folded into hours: 3661 seconds read
    // "61:01".
    const long long seconds = std::max<long long>(0, elapsed.count());
    return fmt::format("{} · {}:{:02}", base, seconds / 60, seconds % 60);
}

void RunCarouselLayout::Place(Card& card, int offset) {
    const int distance = std::abs(offset);
    card.Offset = offset;
    // Neighbours at 0.68 of the size leave 14 px between cards.
    card.Scale = offset == 0 ? 1 : 0.68;
    // Distances run from centre to centre. A neighbour is 380 * 0.68 = 258.4 px wide, so the first
    // stands at 190 + 14 + 129.2 = 333.2 and each further one adds 258.4 + 14 = 272.4. Offset -2
    // gives -605.6. A change of CardWidth, the scale or the gap means working out both numbers
    // again.
    card.Shift = offset == 0 ? 0 : (offset > 0 ? 1 : -1) * ((distance - 1) * 272.4 + 333.2);
    card.Z = 100 - distance;
    // From the third place outwards cards are fully transparent but still in the list, with a
    // position to slide in from.
    card.Opacity = distance == 0 ? 1 : distance == 1 ? 0.6 : distance == 2 ? 0.3 : 0;
}

} // namespace halvorn::app
