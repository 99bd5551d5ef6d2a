/*
 * Checks how work reaches the UI thread and how the list model reports its changes. The first test
 * uses real threads and the Qt event loop; the other threading tests use hand-run services, where
 * a flag decides whether the caller counts as the UI thread. The list tests fill the model first
 * and attach signal spies afterwards where the filling must not be counted. They compare both the
 * final content and the number of signals, since a right result reached through too many changes
 * would also be a failure.
 */
#include "viewmodels/common/BulkCollection.h"
#include "viewmodels/common/OnUiThread.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/common/Relay.h"

#include "ManualServices.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace halvorn::app {
namespace {

TEST(OnUiThread, CallsFromManyThreadsAllRunOnTheUiThreadAndNoneIsLost) {
    QtServices services;
    constexpr int Threads = 8;
    constexpr int CallsEach = 1000;
    std::atomic<int> offUi{0};
    // A plain int on purpose: the calls run one after another on one thread, so the total is exact
    // without an atomic.
    int ran = 0; // touched on the UI thread only
    std::atomic<int> delivered{0};
    {
        // The threads are joined at the end of this block, before any event is processed. A call
        // that waited for its result would therefore never return, as the UI thread is itself
        // waiting in the join.
        std::vector<std::jthread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < CallsEach; ++i) {
                    // The calls are queued; the futures are dropped so no thread waits for the UI thread.
                    OnUiThread(services, [&] {
                        if (!services.IsUiThread()) {
                            ++offUi;
                        }
                        ++ran;
                        ++delivered;
                    });
                }
            });
        }
    }
    // Runs until all 8000 calls are done; they refer to locals of this test, so none may be left
    // queued when it returns.
    while (delivered.load() < Threads * CallsEach) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(ran, Threads * CallsEach);
    EXPECT_EQ(offUi.load(), 0);
}

TEST(OnUiThread, OnTheUiThreadRunsAtOnceAndFailsDirectly) {
    testing::ManualServices services;
    auto done = OnUiThread(services, [] { return 4; });
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(done.get(), 4);
    // On the UI thread the action runs inside OnUiThread, so its exception leaves the call itself
    // instead of waiting in a future.
    EXPECT_THROW(OnUiThread(services, []() -> int { throw std::runtime_error("no"); }), std::runtime_error);

    // From here the same thread counts as a worker, so the call is queued and its exception is
    // kept for whoever asks the future.
    services.SetUiThread(false);
    auto queued = OnUiThread(services, []() -> int { throw std::runtime_error("late"); });
    EXPECT_EQ(queued.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    services.SetUiThread(true);
    // Must come before get: this thread is also the one that runs the queue, so get would
    // otherwise wait forever.
    services.RunPosted();
    EXPECT_THROW(queued.get(), std::runtime_error);
}

TEST(Relay, HandsEachReportStraightToItsAction) {
    testing::ManualServices services;
    std::vector<std::string> reports;
    // The report is only a view of the caller's text, so the action stores a copy.
    const Relay relay(services, [&](std::string_view text) { reports.emplace_back(text); });
    relay.Report("Stacking R");
    relay.Report("Stacking G");
    EXPECT_EQ(reports, (std::vector<std::string>{"Stacking R", "Stacking G"}));
    // Nothing was posted: the action ran within Report, on the caller's thread.
    EXPECT_EQ(services.PendingPosts(), 0U);
}

TEST(BulkCollection, ReplaceAllIsOneResetWhateverTheContent) {
    BulkCollection<int> list;
    // Checks the model's signals and indexes while the changes happen, and in Fatal mode aborts at
    // the first inconsistency.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy counts(&list, &BulkListModel::CountChanged);

    std::vector<int> many(10000);
    for (int i = 0; i < 10000; ++i) {
        many[static_cast<std::size_t>(i)] = i;
    }
    list.ReplaceAll(many);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(list.Count(), 10000);
    EXPECT_EQ(list.data(list.index(9999), BulkListModel::ItemRole).toInt(), 9999);

    std::vector<int> reversed(many.rbegin(), many.rend());
    // The size stays 10000 here, yet CountChanged is still sent: ReplaceAll announces it per call,
    // unlike Update, which is silent when the size is the same.
    list.ReplaceAll(reversed);
    list.ReplaceAll({});
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(counts.count(), 3);
    EXPECT_EQ(list.Count(), 0);

    list.Append(5);
    list.Append(6);
    list.RemoveAt(0);
    EXPECT_EQ(list.Items(), std::vector<int>{6});
    EXPECT_EQ(inserts.count(), 2);
}

struct OrderedInsertCase {
    const char* Name;
    std::vector<int> Before;
    std::vector<int> Added; // in order
    int Changes;            // one per run of added items that land side by side
};

class BulkCollectionInsertOrdered : public ::testing::TestWithParam<OrderedInsertCase> {};

// The list is filled before the spies exist, so only the signals of InsertOrdered are counted.
TEST_P(BulkCollectionInsertOrdered, KeepsTheOrderWithOneChangePerRun) {
    const OrderedInsertCase& test = GetParam();
    BulkCollection<int> list;
    list.ReplaceAll(test.Before);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserts(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy counts(&list, &BulkListModel::CountChanged);
    list.InsertOrdered(test.Added, std::less<int>());
    std::vector<int> expected = test.Before;
    expected.insert(expected.end(), test.Added.begin(), test.Added.end());
    // Added items stand behind the old ones before the stable sort, so equal items end up after
    // their older peers, as the list must place them.
    std::stable_sort(expected.begin(), expected.end());
    EXPECT_EQ(list.Items(), expected);
    EXPECT_EQ(inserts.count(), test.Changes);
    // CountChanged comes once per call, however many runs were inserted, and not at all when
    // nothing was added.
    EXPECT_EQ(counts.count(), test.Added.empty() ? 0 : 1);
}

// Interleaved needs four runs, as 1, 3, 5 and 7 each land apart. Equal ints look alike, so in
// EqualsAfterTheirPeers the run count proves the order: a new 3 placed before the old ones would
// be parted from the 4 and give two runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulkCollectionInsertOrdered,
    ::testing::Values(OrderedInsertCase{"IntoAnEmptyList", {}, {1, 2, 3}, 1},
                      OrderedInsertCase{"AtTheEnd", {1, 2}, {5, 6, 7}, 1},
                      OrderedInsertCase{"AtTheStart", {5, 6}, {1, 2}, 1},
                      OrderedInsertCase{"Between", {1, 9}, {4, 5}, 1},
                      OrderedInsertCase{"Interleaved", {2, 4, 6}, {1, 3, 5, 7}, 4},
                      OrderedInsertCase{"EqualsAfterTheirPeers", {3, 3}, {3, 4}, 1},
                      OrderedInsertCase{"Nothing", {1}, {}, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

struct UpdateCase {
    const char* Name;
    std::vector<int> Before;
    std::vector<int> After;
    // Rows, not signals: replacing one line counts as one removed and one inserted.
    int Removed;
    int Inserted;
};

class BulkCollectionUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(BulkCollectionUpdate, RedoesOnlyTheChangedLinesAndNeverResets) {
    const UpdateCase& test = GetParam();
    BulkCollection<int> list;
    list.ReplaceAll(test.Before);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy counts(&list, &BulkListModel::CountChanged);
    list.Update(test.After);
    EXPECT_EQ(list.Items(), test.After);
    EXPECT_EQ(resets.count(), 0);
    int inserted = 0;
    for (const QList<QVariant>& insert : inserts) {
        // The signal carries parent, first and last, with last included: rows 2 to 3 are 3 - 2 + 1
        // = 2 rows.
        inserted += insert[2].toInt() - insert[1].toInt() + 1;
    }
    EXPECT_EQ(inserted, test.Inserted);
    int removed = 0;
    for (const QList<QVariant>& remove : removes) {
        removed += remove[2].toInt() - remove[1].toInt() + 1;
    }
    EXPECT_EQ(removed, test.Removed);
    EXPECT_LE(inserts.count() + removes.count(), 2) << "one run of each at most";
    // A changed line is removed and inserted again, but the size ends where it began, so no
    // CountChanged is expected.
    EXPECT_EQ(counts.count(), test.Before.size() == test.After.size() ? 0 : 1);
}

// Equal lines at both ends stay: {1, 2, 3, 4, 5} to {1, 4, 5} removes just 2 and 3. In
// RepeatedValues the start and the end could both claim the same 1s; they must not be counted
// twice, and one line goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulkCollectionUpdate,
    ::testing::Values(UpdateCase{"Unchanged", {1, 2, 3, 4}, {1, 2, 3, 4}, 0, 0},
                      UpdateCase{"OneLineChanged", {1, 2, 3, 4}, {1, 9, 3, 4}, 1, 1},
                      UpdateCase{"LinesAddedAtTheEnd", {1, 2}, {1, 2, 3, 4}, 0, 2},
                      UpdateCase{"LinesGoneFromTheMiddle", {1, 2, 3, 4, 5}, {1, 4, 5}, 2, 0},
                      UpdateCase{"TheLastLineLongerAndOneMore", {1, 2, 3}, {1, 2, 7, 8}, 1, 2},
                      UpdateCase{"FromNothing", {}, {1, 2}, 0, 2},
                      UpdateCase{"ToNothing", {1, 2}, {}, 2, 0},
                      UpdateCase{"RepeatedValues", {1, 1, 1}, {1, 1}, 1, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BulkCollection, AChangeFromAHandlerOfAnotherChangeIsRefused) {
    BulkCollection<int> list;
    bool refused = false;
    QObject::connect(&list, &QAbstractItemModel::modelReset, [&] {
        // Caught inside the handler, because Qt does not support exceptions passing through a
        // signal's emission.
        try {
            list.Append(1);
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    list.ReplaceAll({1, 2});
    EXPECT_TRUE(refused);
    EXPECT_EQ(list.Count(), 2);
    // Append sends no reset, so the handler above does not run again and this change goes through.
    list.Append(3); // the refusal left the list usable
    EXPECT_EQ(list.Count(), 3);
}

} // namespace
} // namespace halvorn::app
