#pragma once

#include "viewmodels/workflow/StepView.h"
#include "workflow/graph/Workflow.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// Where the run carousel's cards stand: one card per step a whole run executes (switched-off steps left out), the
// running step's card in the middle at full size, its neighbours smaller, fainter and further back to the sides,
// each with its texts. At a pause the paused step stands in the middle; otherwise the middle stays on the last
// running step when none runs. The cards are numbered as the graph numbers its steps. Plain values: the window's
// cards, kept from one update to the next, slide to them.
class RunCarouselLayout {
public:
    static constexpr double CardWidth = 380;
    static constexpr double CardHeight = 118;

    struct Card {
        std::string Id;
        std::string Header; // "STEP 2 OF 5": the step's number on the graph, of the graph's steps
        std::string Title;
        std::string StateText;
        std::string StateColour;
        std::string Detail;
        // The step whose picture the card shows: its own once it has one and is not running, else the first step
        // it takes an input from that has one; empty for none. The stamp changes whenever that picture does.
        std::string PictureOf;
        std::string PictureStamp;
        bool Running = false;
        int Offset = 0;   // steps from the middle
        double Shift = 0; // px along the strip from the middle
        double Scale = 1;
        double Opacity = 1;
        int Z = 100;
    };

    // The cards of the workflow's steps as the views show them; the status is the run's status line, elapsed the
    // time the running step has run, pausedId the step a pause waits at (empty: none).
    std::vector<Card> Update(const Workflow& workflow, const std::vector<StepView>& views, double progress,
                             bool progressKnown, const std::string& status, std::chrono::seconds elapsed,
                             const std::string& pausedId = {});

    // The running state's text: "42% · 3:07", "Running · 0:05".
    static std::string RunningText(double progress, bool progressKnown, std::chrono::seconds elapsed);
    // Where a card stands at an offset from the middle.
    static void Place(Card& card, int offset);

private:
    int m_currentIndex = 0;
};

} // namespace halvorn::app
