/*
 * Checks when an assignment counts as a change, when settings reach the disk and how commands
 * answer whether they may run. The assignment cases are closures in a table, so a single test body
 * serves text, numbers, records, optionals and pointers. The settings test empties the queue of
 * posted calls by hand, which lets it look at the file before and after the save. The command
 * tests steer the answer through a captured flag, and one of them pumps the Qt event loop before
 * it counts announcements.
 */
#include "viewmodels/common/PropertyRule.h"

#include "viewmodels/common/Command.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/SettingsSaver.h"

#include "ManualServices.h"
#include "support/UserFolders.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace halvorn::app {
namespace {

// NaN compares unequal to itself, so a rule built on plain == would report a change each time NaN
// is stored over NaN.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Record {
    int A = 0;
    double B = 0;
    // The rule needs equality for its value type; the default compares A and then B, so {1, 2} and
    // {1, 3} differ by B alone.
    bool operator==(const Record&) const = default;
};

// One assignment under the rule: does it change the stored value?
struct RuleCase {
    const char* Name;
    // Does the assignment when the test body calls it, not when the table is built, and returns
    // what Assign reported.
    std::function<bool()> Assigns;
    bool Changes;
};

class PropertyRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PropertyRule, ChangesOnlyOnADifferentValue) {
    EXPECT_EQ(GetParam().Assigns(), GetParam().Changes);
}

// The closure keeps copies of both values and starts from a fresh field, so a case does not depend
// on another one or on being run once.
template <typename T> std::function<bool()> Assigning(T from, T to) {
    return [from, to] {
        T field = from;
        const bool changed = Assign(field, to);
        const T expected = changed ? to : from;
        // Compared with SameValue, because EXPECT_EQ would fail for NaN even when the field was
        // rightly left alone.
        EXPECT_TRUE(SameValue(field, expected));
        return changed;
    };
}

// These live at namespace scope because the table keeps their addresses and the cases run later,
// when locals would be gone.
QObject First;
QObject Second;

// The lambda at the end turns Name into part of the test's name, so names must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyRule,
    ::testing::Values(RuleCase{"SameText", Assigning(QString("M42"), QString("M42")), false},
                      RuleCase{"TextDiffersInCase", Assigning(QString("M42"), QString("m42")), true},
                      RuleCase{"SameNumber", Assigning(0.15, 0.15), false},
                      RuleCase{"NaNOverNaN", Assigning(NaN, NaN), false},
                      RuleCase{"NumberOverNaN", Assigning(NaN, 1.0), true},
                      RuleCase{"NegativeZeroEqualsZero", Assigning(0.0, -0.0), false},
                      RuleCase{"TwoEmptyOptionals", Assigning(std::optional<Record>{}, std::optional<Record>{}), false},
                      RuleCase{"EqualRecords", Assigning(Record{1, 2.5}, Record{1, 2.5}), false},
                      RuleCase{"RecordsDifferInAField", Assigning(Record{1, 2}, Record{1, 3}), true},
                      RuleCase{"EmptyOptionalToRecord",
                               Assigning(std::optional<Record>{}, std::optional<Record>{Record{}}), true},
                      RuleCase{"SameObject", Assigning<QObject*>(&First, &First), false},
                      RuleCase{"OtherObject", Assigning<QObject*>(&First, &Second), true},
                      RuleCase{"SameFlag", Assigning(true, true), false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SettingsSaver, SavesOncePerTurnWithTheLastValues) {
    // Declared first and so destroyed last: a saver may still write in its destructor, and the
    // folders have to be there then.
    const testing::UserFolders folders;
    testing::ManualServices services;
    AppSettings settings;
    SettingsSaver saver(settings, services);
    // Forty requests in one turn share one posted call. The save reads settings when it runs, not
    // when it was requested, so the file gets the last step, 39 / 40 = 0.975.
    for (int step = 0; step < 40; ++step) {
        settings.SkyDensity = step / 40.0;
        saver.Request();
    }
    EXPECT_EQ(services.PendingPosts(), 1U);
    EXPECT_FALSE(std::filesystem::exists(AppSettings::FilePath())) << "nothing is written before the turn ends";
    services.RunPosted();
    // An exact comparison of doubles: the file must give back the very value that was stored, not
    // a rounded one.
    EXPECT_EQ(AppSettings::Load().SkyDensity, 39 / 40.0);

    {
        // This saver is destroyed while its call is still queued, so the value read back below can
        // come only from the save made on destruction.
        SettingsSaver leaving(settings, services);
        settings.SkyDensity = 0.5;
        leaving.Request();
    }
    EXPECT_EQ(AppSettings::Load().SkyDensity, 0.5) << "a waiting save is done when the saver goes";
    services.RunPosted(); // the queued call finds the saver gone and does nothing
}

TEST(Command, RunsOnlyWhenItsTestAllowsAndIsMadeOnce) {
    QObject owner;
    CommandCache commands(owner);
    bool allowed = false;
    QVariant got;
    auto make = [&] {
        return commands.Get(
            "Set", [&](const QVariant& argument) { got = argument; }, [&] { return allowed; });
    };
    Command* command = make();
    // The second Get with the same name returns the first command and makes no new one, so
    // pointers to it stay good.
    EXPECT_EQ(make(), command);
    EXPECT_FALSE(command->Run(QString("grid")));
    allowed = true;
    QSignalSpy changed(command, &Command::CanRunChanged);
    // The flag is a plain variable that signals nothing, so the command has to be told to ask its
    // test again.
    command->Reevaluate();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(command->Run(QString("grid")));
    EXPECT_EQ(got.toString(), "grid");
}

TEST(Command, AnnouncesAChangedAnswerOnceAfterItsOwnerChanges) {
    QObject owner;
    CommandCache commands(owner);
    bool allowed = false;
    Command* command = commands.Get(
        "Scan", [](const QVariant&) {}, [&] { return allowed; });
    Command* always = commands.Get("About", [](const QVariant&) {});
    EXPECT_FALSE(command->CanRun()); // what a binding reads
    EXPECT_TRUE(always->CanRun());
    QSignalSpy changed(command, &Command::CanRunChanged);
    QSignalSpy alwaysChanged(always, &Command::CanRunChanged);

    // A new object name makes QObject emit objectNameChanged, which stands here for any change of
    // the owner. Each name differs from the last, since setting an equal name emits nothing.
    owner.setObjectName("same answer");
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0) << "an unchanged answer is not announced";

    allowed = true;
    owner.setObjectName("one");
    owner.setObjectName("two"); // several changes in one turn ask once
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(alwaysChanged.count(), 0) << "a command without a test never changes";
}

} // namespace
} // namespace halvorn::app
