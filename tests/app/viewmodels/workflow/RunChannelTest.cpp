/*
 * Checks that a channel carries the items of a run to the UI thread in order, merging progress
 * reports that follow each other closely. Items are pushed first and delivered when the manual
 * services run what was posted, so a test decides when the UI thread gets its turn. The
 * parameterized test compares what arrived with the pushed items it expects to survive; the last
 * test covers detaching.
 */
#include "viewmodels/workflow/RunChannel.h"

#include "../ManualServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

NodeEvent Event(const std::string& id, NodeState state, double fraction, const std::string& text = {}) {
    return NodeEvent{id, state, fraction, text};
}

// Turns an item into text so that lists of items can be compared and printed. Anything that is not
// an event, a pause or an end counts as a snapshot.
std::string Describe(const RunChannel::Item& item) {
    if (const auto* event = std::get_if<NodeEvent>(&item)) return event->ToString();
    if (std::holds_alternative<RunChannel::Pause>(item)) return "pause";
    if (std::holds_alternative<RunChannel::End>(item)) return "end";
    return "snapshot";
}

struct CoalesceCase {
    std::string Name;
    std::vector<RunChannel::Item> Pushed;
    std::vector<std::size_t> Delivered; // indices into Pushed
};

class RunChannelTest : public ::testing::TestWithParam<CoalesceCase> {};

TEST_P(RunChannelTest, KeepsTheOrderAndOnlyTheLatestHalfWayProgress) {
    const CoalesceCase& c = GetParam();
    testing::ManualServices services;
    std::vector<std::string> received;
    auto channel = std::make_shared<RunChannel>(services, [&](const RunChannel::Item& item) {
        received.push_back(Describe(item));
    });
    for (const RunChannel::Item& item : c.Pushed) {
        channel->Push(item);
    }
    EXPECT_TRUE(received.empty()); // nothing before the UI thread takes it
    services.RunPosted();
    std::vector<std::string> expected;
    // The expected texts are made from the pushed items by the same function, so a case has to
    // name indices only.
    for (const std::size_t index : c.Delivered) {
        expected.push_back(Describe(c.Pushed[index]));
    }
    EXPECT_EQ(received, expected);
}

// In the first case the reports at 0.2, 0.4 and 0.6 merge into the last, index 3, while the start
// at 0 and the Done event stay. A report with a message, or one of another step, ends the row, so
// reports on either side of it are not merged. The pause and the end do not push out the report at
// 0.99 before them.
INSTANTIATE_TEST_SUITE_P(
    Items, RunChannelTest,
    ::testing::Values(
        CoalesceCase{"HalfWayInARow",
                     {Event("a", NodeState::Running, 0), Event("a", NodeState::Running, 0.2),
                      Event("a", NodeState::Running, 0.4), Event("a", NodeState::Running, 0.6),
                      Event("a", NodeState::Done, 1)},
                     {0, 3, 4}},
        CoalesceCase{"AMessageBreaksTheRow",
                     {Event("a", NodeState::Running, 0.2), Event("a", NodeState::Running, -1, "Reading"),
                      Event("a", NodeState::Running, 0.4)},
                     {0, 1, 2}},
        CoalesceCase{"AnotherStepBreaksTheRow",
                     {Event("a", NodeState::Running, 0.2), Event("b", NodeState::Running, 0.4)}, {0, 1}},
        CoalesceCase{"OneIsKept",
                     {Event("a", NodeState::Running, 0.99), RunChannel::Pause{"b", Workflow::PausePoint::Before, {}},
                      RunChannel::End{}},
                     {0, 1, 2}}),
    [](const auto& info) { return info.param.Name; });

TEST(RunChannelDetachTest, NothingArrivesAfterDetaching) {
    testing::ManualServices services;
    int received = 0;
    auto channel = std::make_shared<RunChannel>(services, [&](const RunChannel::Item&) { ++received; });
    channel->Push(Event("a", NodeState::Running, 0));
    // One item is already waiting when the channel is detached and another is pushed afterwards;
    // the count of 0 covers both.
    channel->Detach();
    channel->Push(Event("a", NodeState::Done, 1));
    services.RunPosted();
    EXPECT_EQ(received, 0);
}

} // namespace
} // namespace halvorn::app
