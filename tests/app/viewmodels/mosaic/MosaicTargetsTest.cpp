/*
 * Checks the way from a list of offered targets to panels of a mosaic. The picker is first tested
 * alone, for its search, ticks and added marks, and then through MosaicViewModel, where ticked
 * targets are added and stitched. A target comes in one of three kinds: already stacked, stacked
 * while it is being added, or placed by a preview plate and stacked only at Stitch. The fixture
 * supplies one helper for each kind and records what its resolvers were asked. Model work is
 * queued on ManualServices, so a test calls Settle before it reads the outcome.
 */
#include "../ManualServices.h"

#include "pictures/FitsReader.h"
#include "stores/MosaicRecipes.h"
#include "support/MosaicSky.h"
#include "support/TempDir.h"
#include "viewmodels/mosaic/MosaicTargetPicker.h"
#include "viewmodels/mosaic/MosaicViewModel.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::MosaicSky;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyWidth;
using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The bare choice is neither ready nor able to be stacked, which is enough for the picker tests.
// The fixture's helpers add a path or a resolver to it.
MosaicSourceChoice Choice(std::string id, std::string title, std::string subtitle = "",
                          std::string group = "Scanned Targets") {
    return MosaicSourceChoice{.Id = std::move(id),
                              .Group = std::move(group),
                              .Title = std::move(title),
                              .Subtitle = std::move(subtitle),
                              .Badge = "Will stack"};
}

std::vector<std::string> FilteredIds(const MosaicTargetPicker& picker) {
    std::vector<std::string> ids;
    // Filtered holds positions in Rows and not rows, so each has to be looked up there.
    for (const std::size_t index : picker.Filtered())
        ids.push_back(picker.Rows()[index].Choice.Id);
    return ids;
}

TEST(MosaicTargetPicker, SearchKeepsRowsHoldingEveryWordInTitleSubtitleOrGroup) {
    MosaicTargetPicker picker;
    picker.Refresh({Choice("a", "M 31 · Ha", "40 good frames"), Choice("b", "M 31 · OIII", "12 good frames"),
                    Choice("c", "M 33 · Color camera", "8 good frames", "Recent & Saved Stacks")},
                   {}, {});
    // The search is split at white space, so extra blanks do not matter, and case is ignored. The
    // words of one search may match in different fields: "oiii 12" finds one in the title and the
    // other in the subtitle. They must all be found in the same row, so "31 recent" keeps nothing
    // although each word alone has a match.
    const struct {
        std::string Search;
        std::vector<std::string> Kept;
    } cases[] = {
        {"", {"a", "b", "c"}},
        {"m 31", {"a", "b"}},
        {"  m   31  ", {"a", "b"}},
        {"31 ha", {"a"}},
        {"oiii 12", {"b"}},
        {"recent", {"c"}},
        {"31 recent", {}},
        {"GOOD", {"a", "b", "c"}},
    };
    for (const auto& test : cases) {
        picker.SetSearch(test.Search);
        EXPECT_EQ(FilteredIds(picker), test.Kept) << "search \"" << test.Search << "\"";
    }
}

TEST(MosaicTargetPicker, AddedTargetsShowAddedAndAreNeverTickedOrCounted) {
    MosaicSourceChoice stored = Choice("osc:1", "M 94 · Color camera");
    stored.IsReady = true;
    stored.ExistingPath = "/stacks/m94.fits";
    MosaicTargetPicker picker;
    // By id ignoring case, by the stored stack's path exactly.
    picker.Refresh({Choice("col:M31", "M 31 · HOO"), stored, Choice("f:m33", "M 33 · Ha"),
                    [] {
                        // Differs from the added path only in the case of one letter, so it must
                        // stay on offer.
                        MosaicSourceChoice other = Choice("osc:2", "M 51");
                        other.ExistingPath = "/stacks/M94.fits";
                        return other;
                    }()},
                   {"/stacks/m94.fits"}, {"COL:m31"});
    // Row 0 is matched by its id and row 1 by its path. Row 2 matches neither.
    const auto& rows = picker.Rows();
    EXPECT_TRUE(rows[0].AlreadyAdded);
    EXPECT_TRUE(rows[1].AlreadyAdded);
    EXPECT_FALSE(rows[2].AlreadyAdded);
    EXPECT_FALSE(rows[3].AlreadyAdded) << "paths compare exactly";
    EXPECT_EQ(rows[0].Badge(), "Added");
    EXPECT_EQ(rows[2].Badge(), "Will stack");

    // A refused tick is reported as false and leaves the count at 0.
    EXPECT_FALSE(picker.SetSelected("col:M31", true));
    EXPECT_EQ(picker.SelectedCount(), 0);
    EXPECT_EQ(picker.AddText(), "Select targets above");
    EXPECT_TRUE(picker.SetSelected("f:m33", true));
    EXPECT_EQ(picker.AddText(), "Add 1 selected target");
    // Only "M 51" is visible now. The tick on "M 33" is hidden by the search but kept, so the text
    // counts 2.
    picker.SetSearch("M 5");
    EXPECT_TRUE(picker.SelectAllVisible());
    EXPECT_EQ(picker.AddText(), "Add 2 selected targets");
    picker.SetSearch("");
    // All four rows are visible again, but two are added and two are already ticked. Nothing
    // changes, and the call answers false.
    EXPECT_FALSE(picker.SelectAllVisible()) << "the added rows stay unticked";
    EXPECT_EQ(picker.SelectedCount(), 2);
    std::vector<std::string> chosen;
    for (const MosaicSourceChoice& choice : picker.SelectedChoices())
        chosen.push_back(choice.Id);
    EXPECT_THAT(chosen, ElementsAre("f:m33", "osc:2"));
}

const MosaicSky& Sky() {
    // Built on the first call and then shared by the tests of the process, which only read it.
    static const MosaicSky sky;
    return sky;
}

// Holds two panel files cut from one sky, the services the models run on and the records kept by
// the resolvers. Those resolvers capture the fixture, so a model must not outlive it. The tests
// keep their models as locals or temporaries, which are gone before the fixture is.
class MosaicTargetsTest : public ::testing::Test {
protected:
    MosaicTargetsTest()
        : m_a(Sky().Panel(m_dir, "a.fits", 0, 0, 0, 1)),
          m_b(Sky().Panel(m_dir, "b.fits", SkyWidth - PanelWidth, 2, 0.02f, 2)) {}

    // Builds a model over the given choices and settles it, so a test starts with the targets
    // listed and the start files read. The caller owns the model.
    std::unique_ptr<MosaicViewModel> Open(std::vector<MosaicSourceChoice> choices,
                                          std::vector<std::string> startFiles = {}) {
        MosaicSetup setup;
        setup.ScratchFolder = m_dir.Path();
        setup.StartFiles = std::move(startFiles);
        // The choices are captured by copy, so the list can be asked for again after Open has
        // returned.
        setup.SourceChoices = [this, choices] {
            ++m_listings;
            return choices;
        };
        MosaicServices services{.Recipes = MosaicRecipes(m_dir.Path() / "mosaics"),
                                .Culture = NumberCulture::Invariant()};
        auto model = std::make_unique<MosaicViewModel>(std::move(setup), std::move(services), m_services.Services());
        // Set before Settle, so a resolver that runs during it would already find the model.
        m_model = model.get();
        m_services.Settle();
        return model;
    }
    // Ready at once: the stack exists at the path, so no resolver is needed.
    MosaicSourceChoice Stored(const std::string& id, const std::string& title, const std::string& path) {
        MosaicSourceChoice choice = Choice(id, title);
        choice.IsReady = true;
        choice.ExistingPath = path;
        // The first four characters are the name, as in "M 94 · A", so titles given to these
        // helpers must start with a name of exactly that length.
        choice.TargetName = title.substr(0, 4);
        return choice;
    }
    // A target stacked on demand: the resolver answers when the test says so.
    MosaicSourceChoice Stacked(const std::string& id, const std::string& title) {
        MosaicSourceChoice choice = Choice(id, title);
        choice.TargetName = title.substr(0, 4);
        // Keeps the callback instead of calling it, so the job stays open and the test can look at
        // the busy model before it calls Answer.
        choice.ResolvePath = [this](MosaicSourceChoice::Resolve ask, std::function<void(Outcome<std::string>)> done) {
            ask.Report(QStringLiteral("Stacking 12 frames…"));
            // Kept so that a test can see whether CancelJob reached the resolver.
            m_token = ask.Token;
            m_pending = std::move(done);
        };
        return choice;
    }
    // A target not stacked yet, placed by the plate of the stack `path` will be: its resolver hands that stack over
    // at once and keeps the caps it was asked for.
    MosaicSourceChoice Placed(const std::string& id, const std::string& title, const std::string& path, int good) {
        // The subtitle shows up again in the panel's FileName while its stack is pending.
        MosaicSourceChoice choice = Choice(id, title, std::to_string(good) + " good frames");
        choice.TargetName = title.substr(0, 4);
        // These counts, kept per filter, are what the frame caps are worked out from.
        choice.GoodFramesByRole = {{'L', good}};
        // The size and plate come from the finished stack, so the footprint drawn beforehand is
        // that of the panel the resolver later hands over.
        const FitsImage header = FitsReader::ReadHeaderOnly(path);
        choice.PreviewPlate = StoredStacks::SolutionOf(path);
        choice.PreviewWidth = header.Width;
        choice.PreviewHeight = header.Height;
        choice.ResolvePath = [this, id, path](MosaicSourceChoice::Resolve ask,
                                              std::function<void(Outcome<std::string>)> done) {
            m_caps.emplace_back(id, ask.Caps);
            // The choice is made before the model exists, so the model is reached through the
            // fixture when the resolver runs.
            m_stackingTexts.push_back(m_model->Status().toStdString());
            // Answers inside the call, so a single Settle carries a stitch through its pending
            // stacks.
            done(Outcome<std::string>::Of(path));
        };
        return choice;
    }
    // Ends the open request of a Stacked target. It returns nothing because the ASSERT macros need
    // a void function, and a failed one leaves only this helper, not the calling test.
    void Answer(Outcome<std::string> outcome) {
        ASSERT_TRUE(m_pending);
        // The member is cleared before the call, so a request made from inside the callback is not
        // wiped, and a second Answer without a new request fails.
        auto done = std::exchange(m_pending, nullptr);
        done(std::move(outcome));
        m_services.Settle();
    }

    // Must stay above m_a and m_b: members are built in the order declared, and the constructor
    // writes both files into this folder.
    TempDir m_dir;
    ManualServices m_services;
    std::string m_a;
    std::string m_b;
    int m_listings = 0;
    // Empty unless a Stacked target is waiting for its answer.
    std::function<void(Outcome<std::string>)> m_pending;
    std::stop_token m_token;
    // One entry per request to a Placed target, in the order asked: the target's id and the caps
    // it was given.
    std::vector<std::pair<std::string, std::map<char, int>>> m_caps;
    std::vector<std::string> m_stackingTexts; // the status each resolver was asked under
    // Not owned, and valid only while the pointer returned by Open is alive.
    MosaicViewModel* m_model = nullptr;       // the model opened last
};

TEST_F(MosaicTargetsTest, PickerOpensWithOfferedTargetsUnlessStartFilesCame) {
    // Each model here is a temporary and is gone at the end of its line.
    EXPECT_TRUE(Open({Stored("s:a", "M 94 · A", m_a)})->TargetPickerOpen());
    EXPECT_FALSE(Open({})->TargetPickerOpen());
    EXPECT_FALSE(Open({Stored("s:a", "M 94 · A", m_a)}, {m_b})->TargetPickerOpen());
}

// The Add card binds the picker's own part: it reads the mosaic's picker, writes the search into it and announces
// each change the mosaic announced.
TEST_F(MosaicTargetsTest, TheAddCardsPartReadsWritesAndAnnouncesThePicker) {
    auto model = Open({Stored("s:a", "M 94 · A", m_a), Stored("s:b", "M 31 · B", m_b)});
    MosaicTargetChoices* targets = model->Targets();
    ASSERT_NE(targets, nullptr);
    // As a child of the model the part is deleted with it, so the pointer must not be kept longer
    // or deleted here.
    EXPECT_EQ(targets->parent(), model.get());
    QSignalSpy announced(targets, &MosaicTargetChoices::TargetsChanged);
    targets->SetTargetSearchText(QStringLiteral("m 31"));
    EXPECT_EQ(model->TargetSearchText(), QStringLiteral("m 31"));
    // Read by property name, the way a QML binding does, so a renamed property fails here as well.
    EXPECT_EQ(targets->property("TargetRows").toList().size(), 1);
    // At least one, since a single search may be announced more than once.
    EXPECT_GE(announced.count(), 1);
    // Now the other direction: a tick made on the model has to be visible through the part.
    model->SetTargetSelected(QStringLiteral("s:b"), true);
    EXPECT_EQ(targets->property("SelectedTargetCount").toInt(), 1);
    EXPECT_TRUE(targets->property("CanAddSelectedTargets").toBool());
    EXPECT_EQ(targets->property("AddSelectedTargetsText").toString(), model->AddSelectedTargetsText());
    ASSERT_TRUE(targets->setProperty("TargetPickerOpen", false));
    EXPECT_FALSE(model->TargetPickerOpen());
    // Subtracting the offset leaves the properties the class declares itself, without the
    // inherited ones.
    const QMetaObject* meta = model->metaObject();
    EXPECT_LT(meta->propertyCount() - meta->propertyOffset(), 60) << "the mosaic keeps what its parts do not hold";
}

TEST_F(MosaicTargetsTest, StoredAndStackedTargetsBecomePanelsInOneAdd) {
    auto model = Open({Stored("s:a", "M 94 · A", m_a), Stacked("t:b", "M 94 · B")});
    model->SetTargetSelected(QStringLiteral("s:a"), true);
    model->SetTargetSelected(QStringLiteral("t:b"), true);
    EXPECT_EQ(model->AddSelectedTargetsText(), QStringLiteral("Add 2 selected targets"));
    // The stored target needs no stacking, but the other one's resolver holds on to its callback,
    // so the job cannot finish yet.
    model->AddSelectedTargets();
    EXPECT_TRUE(model->Busy());
    EXPECT_FALSE(model->CanAddSelectedTargets());
    EXPECT_EQ(model->Status(), QStringLiteral("Stacking 12 frames…")) << "the resolver's own texts are shown";
    // The stored stack is not shown ahead of the other: panels are added together once the last
    // one has arrived.
    EXPECT_EQ(model->PanelCount(), 0);
    Answer(Outcome<std::string>::Of(m_b));

    EXPECT_FALSE(model->Busy());
    ASSERT_EQ(model->PanelCount(), 2);
    EXPECT_EQ(model->Panels()[0].Title(), "M 94 · A");
    EXPECT_EQ(model->Panels()[0].SourceId, "s:a");
    EXPECT_EQ(model->Panels()[1].Title(), "M 94 · B");
    EXPECT_EQ(model->Panels()[1].TargetName, "M 94");
    EXPECT_FALSE(model->TargetPickerOpen());
    EXPECT_THAT(model->Status().toStdString(), HasSubstr("Ready to stitch: 2 panels"));
    // The choice "t:b" has no ExistingPath, so its row can be recognised only by the id its panel
    // kept as SourceId.
    for (const auto& row : model->TargetPicker().Rows()) {
        EXPECT_TRUE(row.AlreadyAdded) << row.Choice.Id;
        EXPECT_EQ(row.Badge(), "Added");
    }
    EXPECT_EQ(model->SelectedTargetCount(), 0);

    // A removal offers the target again.
    model->RemovePanel(1);
    // The list is marked again in queued work, so the row is read after this.
    m_services.Settle();
    EXPECT_FALSE(model->TargetPicker().Rows()[1].AlreadyAdded);
}

TEST_F(MosaicTargetsTest, AFailedOrCancelledStackAddsNoneOfTheTargets) {
    // A failure shows the resolver's text behind the name of the job and counts as an error. A
    // cancel shows a plain status and does not.
    const struct {
        const char* Name;
        std::optional<std::string> Error; // none: the user cancels
        const char* Status;
        bool IsError;
    } cases[] = {
        {"failed", "The main window is busy: try again when it has finished.",
         "Placing selected targets on the sky map failed: The main window is busy: try again when it has finished.",
         true},
        {"cancelled", std::nullopt, "Cancelled.", false},
    };
    for (const auto& test : cases) {
        auto model = Open({Stored("s:a", "M 94 · A", m_a), Stacked("t:b", "M 94 · B")});
        model->SelectAllVisibleTargets();
        model->AddSelectedTargets();
        if (test.Error) {
            Answer(Outcome<std::string>::Failed(*test.Error));
        } else {
            // Cancelling only asks the resolver to stop. Its callback is still open, so the test
            // answers it as a resolver would after noticing the request.
            model->CancelJob();
            EXPECT_TRUE(m_token.stop_requested()) << "the resolver is told to stop";
            Answer(Outcome<std::string>::Cancelled());
        }
        EXPECT_EQ(model->Status().toStdString(), test.Status) << test.Name;
        EXPECT_EQ(model->StatusIsError(), test.IsError) << test.Name;
        EXPECT_EQ(model->PanelCount(), 0) << test.Name << ": the stored one read first is not added either";
        EXPECT_FALSE(model->Busy()) << test.Name;
        // The picker stays open so the user can try again. After a successful add it closes.
        EXPECT_TRUE(model->TargetPickerOpen()) << test.Name;
    }
}

TEST_F(MosaicTargetsTest, AStackThatIsAlreadyAPanelIsNotAddedTwice) {
    auto model = Open({Stored("s:a", "M 94 · A", m_a), Stored("s:b", "M 94 · B", m_b)}, {m_a});
    // A start file brings no target id, so the match is made by the path of the stored stack.
    EXPECT_TRUE(model->TargetPicker().Rows()[0].AlreadyAdded) << "the start file is that stack";
    model->SelectAllVisibleTargets();
    // Only "s:b" can be ticked, as the row already added is passed over.
    EXPECT_EQ(model->SelectedTargetCount(), 1);
    model->AddSelectedTargets();
    m_services.Settle();
    ASSERT_EQ(model->PanelCount(), 2);
    EXPECT_EQ(model->Panels()[1].Panel->Path, m_b);
}

TEST_F(MosaicTargetsTest, ATargetWithAPreviewPlateIsPlacedWithoutStackingAndStackedWhenStitched) {
    auto model = Open({Placed("t:a", "M 94 · A", m_a, 40), Placed("t:b", "M 94 · B", m_b, 30)});
    // Ticking draws the targets' footprints before anything is added.
    model->SetTargetSelected(QStringLiteral("t:a"), true);
    // The footprint comes from the preview plate and size, so it is there although no panel exists
    // yet.
    ASSERT_EQ(model->LayoutFootprints().size(), 1);
    EXPECT_THAT(model->LayoutSummary().toStdString(), StartsWith("1 panel on sky · Canvas "));
    model->SetTargetSelected(QStringLiteral("t:b"), true);
    ASSERT_EQ(model->LayoutFootprints().size(), 2);
    EXPECT_THAT(model->LayoutSummary().toStdString(), StartsWith("2 panels on sky · Canvas "));
    EXPECT_EQ(model->LayoutFootprints()[1].toMap()[QStringLiteral("Title")], QStringLiteral("M 94 · B"));
    EXPECT_EQ(model->LayoutFootprints()[1].toMap()[QStringLiteral("Corners")].toList().size(), 4);
    // Unticking takes the footprints away again, which shows they belonged to the ticks and not to
    // panels.
    model->SetTargetSelected(QStringLiteral("t:a"), false);
    model->SetTargetSelected(QStringLiteral("t:b"), false);
    EXPECT_EQ(model->LayoutFootprints().size(), 0) << "nothing ticked and no panel clears the canvas";
    EXPECT_EQ(model->LayoutSummary(), QStringLiteral("No panels loaded yet."));

    model->SelectAllVisibleTargets();
    model->AddSelectedTargets();
    m_services.Settle();
    // An entry in m_caps would mean a resolver had been asked.
    EXPECT_TRUE(m_caps.empty()) << "adding stacks nothing";
    ASSERT_EQ(model->PanelCount(), 2);
    // There is no file to name yet, so the good frames and what will happen stand in its place.
    EXPECT_EQ(model->Panels()[0].FileName(), "40 good frames \u00b7 will stack on stitch");
    EXPECT_EQ(model->PanelRows()[1].toMap()[QStringLiteral("FileName")],
              QStringLiteral("30 good frames \u00b7 will stack on stitch"));
    EXPECT_TRUE(model->PanelRows()[1].toMap()[QStringLiteral("Pending")].toBool());
    EXPECT_THAT(model->Status().toStdString(), HasSubstr("Ready to stitch: 2 panels"));
    // A pending panel already counts as added, so the same target cannot be picked twice before it
    // is stacked.
    EXPECT_TRUE(model->TargetPicker().Rows()[0].AlreadyAdded);

    // Stitching first asks each pending target for its stack and then stitches what came back.
    model->Stitch();
    m_services.Settle();
    EXPECT_FALSE(model->StatusIsError()) << model->Status().toStdString();
    EXPECT_TRUE(model->HasResult());
    // Each resolver is asked once, in the order of the panels.
    ASSERT_EQ(m_caps.size(), 2u);
    EXPECT_EQ(m_caps[0].first, "t:a");
    EXPECT_EQ(m_caps[1].first, "t:b");
    // After the stitch the rows are ordinary panels: the pending source is gone and the name is
    // that of the stack file.
    for (const MosaicPanelItem& row : model->Panels()) {
        EXPECT_FALSE(row.PendingSource) << row.Title();
        EXPECT_THAT(row.FileName(), ::testing::EndsWith(".fits"));
    }
    EXPECT_EQ(model->Panels()[1].Panel->Path, m_b);
}

// "Match best frame count across panels": on, every pending target is stacked with the fewest good frames of a
// filter across the panels; off, with all of its own.
TEST_F(MosaicTargetsTest, EqualizedFrameCountsCapEveryPendingStackAtTheFewest) {
    for (const bool equalize : {true, false}) {
        // The records belong to the fixture and not to the model, so the first round's entries
        // would otherwise be counted in the second.
        m_caps.clear();
        m_stackingTexts.clear();
        auto model = Open({Placed("t:a", "M 94 · A", m_a, 40), Placed("t:b", "M 94 · B", m_b, 30)});
        model->StitchOptions().SetEqualizePanelFrameCounts(equalize);
        model->SelectAllVisibleTargets();
        model->AddSelectedTargets();
        m_services.Settle();
        // The targets have 40 and 30 good frames of 'L', so both are capped at 30, including the
        // one that has no more than that. An empty map means no cap.
        const std::map<char, int> expected = equalize ? std::map<char, int>{{'L', 30}} : std::map<char, int>{};
        EXPECT_EQ(model->FrameCaps(), expected) << "equalize " << equalize;
        model->Stitch();
        m_services.Settle();
        // The text is already in place when the resolver is asked, so the user sees which panel a
        // long stack belongs to.
        EXPECT_THAT(m_stackingTexts,
                    ElementsAre("Stacking panel 1 of 2: M 94 · A\u2026", "Stacking panel 2 of 2: M 94 · B\u2026"));
        ASSERT_EQ(m_caps.size(), 2u);
        EXPECT_EQ(m_caps[0].second, expected) << "equalize " << equalize;
        EXPECT_EQ(m_caps[1].second, expected) << "equalize " << equalize;
        // Holds no value until caps have been fixed for a stitch, so it is tested before it is
        // read.
        ASSERT_TRUE(model->StitchCaps());
        EXPECT_EQ(*model->StitchCaps(), expected);
        EXPECT_TRUE(model->HasResult()) << model->Status().toStdString();
    }
}

// CapsOf is called on plain counts, without a model. A cap needs at least two targets with more
// than one frame of the filter, as there is otherwise nothing to even out.
TEST(MosaicFrameCaps, EachFilterIsCappedAtTheFewestOfTheTargetsWithMoreThanOneFrame) {
    // In the first case 'H' has 40 and 30, so the cap is 30. The single 'O' frame is passed over,
    // which leaves one target with 25 and therefore no cap for 'O', rather than a cap of 1. In the
    // third case 'H' takes the fewest of 40, 20 and 22, and 'S' occurs in one target only and
    // stays uncapped.
    const struct {
        const char* Name;
        std::vector<std::map<char, int>> Goods;
        std::map<char, int> Caps;
    } cases[] = {
        {"two filters, one target with a single frame", {{{'H', 40}, {'O', 25}}, {{'H', 30}, {'O', 1}}}, {{'H', 30}}},
        {"a single target", {{{'H', 40}}}, {}},
        {"a filter of one target only", {{{'H', 40}, {'S', 12}}, {{'H', 20}}, {{'H', 22}}}, {{'H', 20}}},
        {"no targets", {}, {}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(MosaicViewModel::CapsOf(test.Goods), test.Caps) << test.Name;
    }
}

} // namespace
} // namespace halvorn::app
