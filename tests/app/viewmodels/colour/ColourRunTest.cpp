/*
 * Runs colour pictures from generated frames to stored files and checks what each run leaves on
 * screen, in the store and on disk. A run starts in MakeColourPicture or BuildColourPicture and
 * goes on until m_services.Settle() returns, so checks before that call see the busy state and
 * checks after it see the result. LastRun() tells which stacks were planned, reused or made. The
 * later tests ask FilterStacks for a single filter's stack, which shares the store and the busy
 * state with the colour runs.
 */
#include "viewmodels/colour/ColourPanel.h"

#include "ColourRunFixture.h"
#include "colour/ColourPalette.h"
#include "pictures/FitsReader.h"
#include "stores/StackStore.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticSession.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourPictureFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

TEST_F(ColourRunTest, TheHooPictureIsStackedShownAndStored) {
    ASSERT_TRUE(Colour().HasColourOptions());
    ASSERT_TRUE(Colour().MakeColourPicture(Hoo()));
    // The call has only started the run. Until Settle the panel and the stack panel both report
    // work, and the options are withdrawn so that the window offers no second picture.
    EXPECT_TRUE(Colour().ColourRunning());
    EXPECT_TRUE(m_viewModel.Stack()->MakingStacks());
    EXPECT_FALSE(Colour().HasColourOptions());
    m_services.Settle();
    EXPECT_FALSE(Colour().ColourRunning());
    EXPECT_FALSE(m_viewModel.Stack()->MakingStacks());
    EXPECT_TRUE(Colour().HasColourOptions());
    EXPECT_EQ(Status(), "HOO (Ha + OIII) color picture of NGC 7000: 2 stacks made, save it from the Save menu.");
    ASSERT_NE(Colour().ShownColour(), nullptr);
    // Two stacks of four frames each: the picture counts the frames behind all its channels.
    EXPECT_EQ(Colour().ShownColour()->Frames, 8);
    EXPECT_THAT(Colour().ShownColour()->Caption, StartsWith("Ha 4 \u00b7 OIII 4 \u00b7 aligned on Ha"));
    EXPECT_TRUE(Shown().StackShown());
    EXPECT_EQ(Shown().ShownStackTitle(), "NGC 7000 \u00b7 HOO (Ha + OIII)");
    EXPECT_EQ(Shown().ShownStackBadge(), "COLOR");
    EXPECT_EQ(Shown().ShownStackTag(), "HOO \u00b7 8 frames");
    EXPECT_EQ(Colour().PictureMap().value("Palette").toString(), "HOO (Ha + OIII)");
    // The key is built from target, palette and the all-frames flag; false asks for the version of
    // good frames.
    const auto stored = Store().Find(ColourPictureFile::StoreKey("NGC 7000", ColourPalette::Hoo, false));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(fs::exists(stored->Path));
    EXPECT_EQ(stored->Frames, 8);
    const auto& last = *Colour().LastRun();
    ASSERT_EQ(last.Plans.size(), 2u);
    // The stacks made on the way are stored under their own keys too, which is what lets later
    // pictures and workflows find them.
    for (const ColourStackPlan& plan : last.Plans) {
        const auto entry = Store().Find(plan.Key);
        ASSERT_TRUE(entry.has_value()) << plan.Key;
        EXPECT_EQ(entry->Caption, "Stack of 4 good frames \u00b7 for the color picture");
    }
}

TEST_F(ColourRunTest, ASecondPictureReusesTheStoredStacks) {
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    // Read after the second Settle, so this is the second run: both stacks moved from Plans to
    // Reused, and the status no longer mentions stacks made.
    const auto& last = *Colour().LastRun();
    EXPECT_TRUE(last.Plans.empty());
    EXPECT_EQ(last.Reused.size(), 2u);
    EXPECT_EQ(last.StacksMade, 0);
    EXPECT_EQ(Status(), "HOO (Ha + OIII) color picture of NGC 7000: save it from the Save menu.");
}

// Masters the user fixed for a role replace the library's for that role's stack only, and the picture is still made.
TEST_F(ColourRunTest, MastersFixedForARoleGoIntoThatRolesStack) {
    const fs::path flat = m_folders.Root() / "flat.fits";
    // The flat has the 200 x 200 size of the generated lights and one even level.
    FitsImage image;
    image.Width = 200;
    image.Height = 200;
    image.Data = FloatBuffer(200 * 200, 20000.0f);
    image.Header["IMAGETYP"] = "Flat";
    testing::WriteSyntheticFits(flat, image, testing::FitsSamples::UnsignedShort);
    const ColourPictureOption hoo = Hoo();
    const char first = Palettes::Roles(hoo.Palette).front();
    // Only the first role gets masters: a flat with a path and a dark left empty. The other role
    // is not in the map at all.
    ASSERT_TRUE(Colour().BuildColourPicture(
        {.Option = hoo, .Masters = {{first, ChosenMasters{.Dark = ChosenMaster{}, .Flat = ChosenMaster{flat.string()}}}}}));
    m_services.Settle();
    ASSERT_NE(Colour().ShownColour(), nullptr) << Status();
    const auto& plans = Colour().LastRun()->Plans;
    ASSERT_EQ(plans.size(), 2u);
    for (const ColourStackPlan& plan : plans) {
        SCOPED_TRACE(plan.Filter);
        // The fixed flat may turn up in one plan only. The other plan has no flat, which shows
        // that the choice did not spread to it.
        EXPECT_EQ(plan.Flat, plan.Role == first ? std::optional(flat.string()) : std::nullopt);
        EXPECT_EQ(plan.Dark, std::nullopt);
    }
}

// The stacks a colour picture made serve the target's workflows; a stack whose file is gone is not offered.
TEST_F(ColourRunTest, ItsStacksAreTheWorkflowsExistingStacks) {
    HandOffsPanel& handOffs = *m_viewModel.HandOffs();
    // Taken before any run, so that the two lines found later can only come from the colour
    // picture.
    EXPECT_TRUE(handOffs.ExistingWorkflowStacks(handOffs.SessionFactsOf(), "NGC 7000", {}).empty());
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    // The target is matched without regard to case.
    const auto lines = handOffs.ExistingWorkflowStacks(handOffs.SessionFactsOf(), "ngc 7000", {});
    ASSERT_EQ(lines.size(), 2u);
    // MatchesRegex must cover the whole line, so the warning has to be its end; ".+" stands for
    // the time of making, which differs from run to run.
    EXPECT_THAT(lines[0], MatchesRegex("Ha: 4 good frames, made .+  \u26a0 too few to take satellite trails out"));
    EXPECT_THAT(lines[1], StartsWith("OIII: 4 good frames, made "));
    // This deletes the file alone and leaves the store as it is, so the drop from two lines to one
    // comes from checking the disk.
    fs::remove(Colour().LastRun()->Plans[0].Destination);
    EXPECT_EQ(handOffs.ExistingWorkflowStacks(handOffs.SessionFactsOf(), "NGC 7000", {}).size(), 1u);
}

// The workflow window starts from the same stacks, each by its filter's role; a stack whose file is gone is left out.
TEST_F(ColourRunTest, ItsStacksAreTheWorkflowsInputsByRole) {
    HandOffsPanel& handOffs = *m_viewModel.HandOffs();
    const auto none = handOffs.ExistingWorkflowFiles(handOffs.SessionFactsOf(), "NGC 7000", {});
    EXPECT_TRUE(none.Stacks.empty() && none.Panels.empty() && !none.Camera);
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    const auto files = handOffs.ExistingWorkflowFiles(handOffs.SessionFactsOf(), "NGC 7000", {});
    // One letter per role, H before O. The target has no panels and no colour camera stack, so the
    // other fields stay empty.
    EXPECT_EQ(files.Filters(), "HO");
    EXPECT_TRUE(files.Panels.empty());
    EXPECT_FALSE(files.Camera || files.DualBand || files.DualBandSii);
    for (const char role : {'H', 'O'}) {
        ASSERT_TRUE(files.Stacks.contains(role)) << role;
        EXPECT_TRUE(fs::exists(files.Stacks.at(role))) << role;
    }
    // With the Ha file gone, "HO" shrinks to "O" and the OIII stack is still offered.
    fs::remove(files.Stacks.at('H'));
    EXPECT_EQ(handOffs.ExistingWorkflowFiles(handOffs.SessionFactsOf(), "NGC 7000", {}).Filters(), "O");
}

TEST_F(ColourRunTest, ARunIsRefusedWhileOneRuns) {
    Colour().MakeColourPicture(Hoo());
    // No Settle in between, so the first run is still going. The refusal returns false, sets an
    // error status and does not add to RunsStarted.
    EXPECT_FALSE(Colour().MakeColourPicture(Hoo()));
    EXPECT_EQ(Status(), "Busy. Make the color picture when this finishes.");
    EXPECT_TRUE(m_viewModel.StatusBar()->IsError());
    EXPECT_EQ(Colour().RunsStarted(), 1);
    // Lets the accepted run end before the fixture and its folders go away.
    m_services.Settle();
}

TEST_F(ColourRunTest, ACancelledRunStoresNoPictureAndEndsIdle) {
    Colour().MakeColourPicture(Hoo());
    // Cancelled before Settle, while the run is still under way. The run only winds down in
    // Settle, so the idle state is checked after it.
    Colour().CancelColour();
    m_services.Settle();
    EXPECT_EQ(Status(), "Color picture cancelled.");
    // A cancel is the user's wish, so it is reported as plain status, not as an error.
    EXPECT_FALSE(m_viewModel.StatusBar()->IsError());
    EXPECT_FALSE(Colour().ColourRunning());
    EXPECT_FALSE(m_viewModel.Stack()->MakingStacks());
    // A cancelled run still leaves a LastRun, whose plans give the destinations to look for
    // leftovers.
    EXPECT_TRUE(Colour().LastRun()->Cancelled);
    EXPECT_EQ(Colour().ShownColour(), nullptr);
    EXPECT_FALSE(Store().Find(ColourPictureFile::StoreKey("NGC 7000", ColourPalette::Hoo, false)).has_value());
    for (const ColourStackPlan& plan : Colour().LastRun()->Plans) {
        EXPECT_FALSE(fs::exists(plan.Destination + ".part"));
    }
}

TEST_F(ColourRunTest, ThePictureStopsBeingShownColourWhenTheFrameComesBack) {
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    ASSERT_NE(Colour().ShownColour(), nullptr);
    // Going back to the frame ends the colour picture's turn on screen: ShownColour is null, its
    // map is empty and the badge changes from COLOR to STACK.
    m_viewModel.ShownStack()->ShowFrame();
    m_services.Settle();
    EXPECT_EQ(Colour().ShownColour(), nullptr);
    EXPECT_TRUE(Colour().PictureMap().isEmpty());
    EXPECT_EQ(Shown().ShownStackBadge(), "STACK");
}

TEST_F(ColourRunTest, AllFramesPicturesAreStoredApart) {
    auto option = Hoo();
    // Every generated frame is good, so both versions would count Ha 4 and OIII 4. The flag alone
    // must lead to another title, caption and store key.
    option.AllFrames = true;
    Colour().MakeColourPicture(option);
    m_services.Settle();
    EXPECT_EQ(Shown().ShownStackTitle(), "NGC 7000 \u00b7 HOO (Ha + OIII) \u00b7 all frames");
    EXPECT_THAT(Colour().ShownColour()->Caption, StartsWith("All frames, rejected ones too \u00b7 Ha 4 \u00b7 OIII 4"));
    EXPECT_TRUE(Store().Find(ColourPictureFile::StoreKey("NGC 7000", ColourPalette::Hoo, true)).has_value());
    // Making one version must not fill the other's place in the store.
    EXPECT_FALSE(Store().Find(ColourPictureFile::StoreKey("NGC 7000", ColourPalette::Hoo, false)).has_value());
}

TEST_F(ColourRunTest, TheMenuOffersEachPictureWithItsSideButtons) {
    const QVariantList menu = Colour().ColourMenu();
    ASSERT_EQ(menu.size(), 1);
    const QVariantMap entry = menu.front().toMap();
    EXPECT_EQ(entry.value("Text").toString(), "HOO (Ha + OIII)\u2026");
    // Nothing was rejected and a narrowband picture has nothing to match: no side buttons.
    EXPECT_TRUE(entry.value("SideButtons").toList().isEmpty());
    EXPECT_EQ(entry.value("Hint").toString(), "Ha 4 · OIII 4");
    // Row 0 is the HOO entry read above, the only one in the menu.
    Colour().MakeColour(0, false, false);
    EXPECT_TRUE(Colour().ColourRunning());
    m_services.Settle();
    EXPECT_NE(Colour().ShownColour(), nullptr);
}

TEST_F(ColourRunTest, TheFullResolutionSwitchRedrawsThePictureOnScreen) {
    // Switched off first, so that switching it on below is a real change whatever the setting was
    // before.
    m_viewModel.Preview()->SetFullResolution(false);
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    // Holding this copy keeps the old image alive for comparison. A QImage's cache key changes
    // with its contents, so equal sizes with unequal keys mean a new drawing.
    const QImage before = Shown().Picture();
    m_viewModel.Preview()->SetFullResolution(true);
    m_services.Settle();
    EXPECT_TRUE(Shown().ShowingColour());
    EXPECT_EQ(Shown().ShownStackTitle(), "NGC 7000 \u00b7 HOO (Ha + OIII)");
    // The generated picture is narrower than a preview: the same size, drawn again.
    EXPECT_EQ(Shown().Picture().size(), before.size());
    EXPECT_NE(Shown().Picture().cacheKey(), before.cacheKey());
}

TEST_F(ColourRunTest, SaveWritesThePictureByItsExtension) {
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    EXPECT_EQ(Colour().SuggestedFileName(), "NGC_7000_HOO.jpg");
    struct SaveCase {
        std::string Name;
        std::string Magic; // the file's first bytes
    };
    // The extension picks the format, in upper case as well. Each file is recognised by its first
    // bytes: two for JPEG, four for PNG, six for FITS.
    for (const SaveCase& c : {SaveCase{"NGC_7000_HOO.JPG", "\xff\xd8"}, SaveCase{"NGC_7000_HOO.png", "\x89PNG"},
                              SaveCase{"NGC_7000_HOO.fit", "SIMPLE"}}) {
        const fs::path path = m_folders.Root() / c.Name;
        Colour().SaveColour(QString::fromStdString(path.string()));
        // Saving goes on after the call returns, so the file may only be read after Settle.
        EXPECT_TRUE(Colour().IsSaving());
        m_services.Settle();
        EXPECT_FALSE(Colour().IsSaving());
        EXPECT_EQ(Status(), "Color picture saved as " + c.Name + ".");
        std::ifstream file(path, std::ios::binary);
        std::string head(c.Magic.size(), '\0');
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.Magic) << c.Name;
        // The temporary ".part" name must be gone once the save has ended.
        EXPECT_FALSE(fs::exists(path.string() + ".part"));
    }
    const fs::path fits = m_folders.Root() / "NGC_7000_HOO.fit";
    EXPECT_EQ(FitsReader::ReadHeaderOnly(fits).Get({"DATE-OBS"}), std::nullopt); // no reference to copy from
    // The header keeps the target's name with its space; the underscore belongs to the file name.
    EXPECT_EQ(FitsReader::ReadHeaderOnly(fits).Get({"OBJECT"}), "NGC 7000");
}

TEST_F(ColourRunTest, ASaveThatCannotWriteSaysSoAndLeavesNothing) {
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    // The folder "missing" is never created, so the save has nowhere to write. The message names
    // the file without its path and tells the user what to do.
    const fs::path path = m_folders.Root() / "missing" / "picture.fits";
    Colour().SaveColour(QString::fromStdString(path.string()));
    m_services.Settle();
    EXPECT_EQ(Status(), "Could not save the color picture picture.fits: its folder is not there. Choose a folder "
                        "that exists.");
    EXPECT_TRUE(m_viewModel.StatusBar()->IsError());
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
}

// The stack of one filter on demand, over the same generated sessions.
class FilterStacksTest : public ColourRunTest {
protected:
    FilterStacks& Stacks() { return m_viewModel.HandOffs()->FilterStackMaker(); }
    // Looks the session up afresh on each call and returns null when no session has the filter Ha.
    SessionGroup* HaSession() {
        for (SessionGroup* session : m_viewModel.Rail()->Sessions()) {
            if (session->Filter() == "Ha") {
                return session;
            }
        }
        return nullptr;
    }
    // Asks for the Ha stack and lets the run end; what came back and the texts reported.
    Outcome<FilterStacks::Ensured> Ask(std::shared_ptr<std::set<char>> again = nullptr, bool settle = true) {
        // The answer is written into this local, so settle = false is meant for requests that are
        // answered before Ensure returns, as a busy refusal is.
        std::optional<Outcome<FilterStacks::Ensured>> result;
        Stacks().Ensure({.Session = HaSession(), .Name = "Ha", .Letter = 'H', .StackAgain = std::move(again),
                         .Report = [this](const QString& text) { m_texts.append(text); }},
                        [&](Outcome<FilterStacks::Ensured> outcome) { result = std::move(outcome); });
        if (settle) {
            m_services.Settle();
        }
        // Without an answer the result is a failure with a text of its own, so a test that
        // compares the error cannot take silence for a refusal.
        return result.value_or(Outcome<FilterStacks::Ensured>::Failed("no answer yet"));
    }

    QStringList m_texts;
};

TEST_F(FilterStacksTest, AFilterStackIsMadeOnceThenFound) {
    const auto made = Ask();
    ASSERT_TRUE(made.HasValue()) << made.Error();
    EXPECT_TRUE(made.Value().Made);
    // The stack is stored under the session's ordinary stack key, so any later request for the
    // same session can find it.
    EXPECT_EQ(made.Value().Entry.Key, StackEntries::StackKey(*HaSession(), 0));
    EXPECT_EQ(made.Value().Entry.Caption, "Stack of 4 good frames \u00b7 for a workflow");
    EXPECT_EQ(made.Value().Entry.Frames, 4);
    EXPECT_TRUE(fs::exists(made.Value().Entry.Path));
    ASSERT_FALSE(m_texts.isEmpty());
    EXPECT_EQ(m_texts.front(), "Stacking Ha (4 frames)\u2026");
    EXPECT_FALSE(Stacks().IsMaking());
    EXPECT_FALSE(m_viewModel.Stack()->MakingStacks());
    // The second request gets the same file back with Made false: nothing was stacked.
    const auto found = Ask();
    ASSERT_TRUE(found.HasValue());
    EXPECT_FALSE(found.Value().Made);
    EXPECT_EQ(found.Value().Entry.Path, made.Value().Entry.Path);
    // A stored stack whose file is gone is made again.
    fs::remove(made.Value().Entry.Path);
    EXPECT_TRUE(Ask().Value().Made);
}

TEST_F(FilterStacksTest, StackAgainRestacksALetterOnce) {
    // Puts a stack in the store first; otherwise Made would be true below even without the set.
    ASSERT_TRUE(Ask().HasValue());
    // The set is shared between requests and holds the letters still to be stacked anew. The first
    // request takes H out, leaving {O}, so the second one is content with the stored stack.
    const auto again = std::make_shared<std::set<char>>(std::set<char>{'H', 'O'});
    EXPECT_TRUE(Ask(again).Value().Made);
    EXPECT_EQ(*again, std::set<char>{'O'});
    EXPECT_FALSE(Ask(again).Value().Made);
}

TEST_F(FilterStacksTest, ABusyWindowRefusesAStackToMake) {
    ASSERT_TRUE(Colour().MakeColourPicture(Hoo()));
    // Asked without settling, because Settle would end the colour run that makes the window busy.
    // No Ha stack is stored yet, so one would have to be made, and that is refused.
    const auto refused = Ask(nullptr, false);
    ASSERT_TRUE(refused.IsFailed());
    EXPECT_EQ(refused.Error(), "The main window is busy: try again when it has finished.");
    EXPECT_TRUE(m_viewModel.Stack()->MakingStacks()) << "the colour picture still runs";
    m_services.Settle();
    // The colour picture's Ha stack is the good frames' stack: it is found, busy or not.
    const auto found = Ask();
    ASSERT_TRUE(found.HasValue());
    EXPECT_FALSE(found.Value().Made);
}

TEST_F(FilterStacksTest, ACancelledStackStoresNothing) {
    std::stop_source stop;
    std::optional<Outcome<FilterStacks::Ensured>> result;
    Stacks().Ensure({.Session = HaSession(), .Name = "Ha", .Letter = 'H', .Token = stop.get_token()},
                    [&](Outcome<FilterStacks::Ensured> outcome) { result = std::move(outcome); });
    // The stack is already under way when the stop is requested, so this cancels running work, not
    // a request that never began.
    EXPECT_TRUE(m_viewModel.Stack()->MakingStacks());
    stop.request_stop();
    m_services.Settle();
    ASSERT_TRUE(result.has_value());
    // The callback is called for a cancel too, and reports it as an outcome apart from failure.
    EXPECT_TRUE(result->IsCancelled());
    EXPECT_FALSE(m_viewModel.Stack()->MakingStacks());
    // The same key that a finished stack would be found under stays empty.
    EXPECT_FALSE(Store().Find(StackEntries::StackKey(*HaSession(), 0)).has_value());
}

TEST(FilterStacksProgress, TwoPassesHalveTheBar) {
    // 10 of 20 is half of a pass; with the flag set, that pass fills only half the bar, hence 0.25
    // instead of 0.5.
    EXPECT_DOUBLE_EQ(FilterStacks::ProgressOf(10, 20, true), 0.25);
    EXPECT_DOUBLE_EQ(FilterStacks::ProgressOf(10, 20, false), 0.5);
    // A total of zero must not break the division: 3 of 0 is held at a full bar, and 0 of 0 stays
    // at the start.
    EXPECT_DOUBLE_EQ(FilterStacks::ProgressOf(3, 0, false), 1.0);
    EXPECT_DOUBLE_EQ(FilterStacks::ProgressOf(0, 0, true), 0.0);
}

} // namespace
} // namespace halvorn::app
