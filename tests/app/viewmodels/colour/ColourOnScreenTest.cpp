#include "viewmodels/colour/ColourPanel.h"

#include "ColourRunFixture.h"
#include "pictures/FitsReader.h"
#include "support/Eventually.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/header/HeaderPanel.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/saving/SavePanel.h"
#include "viewmodels/stack/StackStatsPanel.h"
#include "viewmodels/stack/StacksListPanel.h"
#include "workflow/ColourPictureFile.h"

#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The HOO picture of the generated Ha and OIII sessions on screen, as the window shows it after the frame menu.
class ColourOnScreenTest : public ColourRunTest {
protected:
    ColourOnScreenTest() {
        Colour().MakeColourPicture(Hoo());
        m_services.Settle();
    }

    SavePanel& Save() { return *m_viewModel.Save(); }
};

std::string Head(const fs::path& path, std::size_t bytes) {
    std::ifstream file(path, std::ios::binary);
    std::string head(bytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    return head;
}

// The Save menu's "Save stack…" proposes the picture's own name and writes the picture, not the selected session's
// mono stack; back on the frame it proposes the session's stack again.
TEST_F(ColourOnScreenTest, SaveProposesAndWritesTheColourPicture) {
    ASSERT_TRUE(Shown().ShowingColour());
    ASSERT_NE(Colour().ShownColour(), nullptr);
    EXPECT_EQ(Save().SuggestedStackFileName(), "NGC_7000_HOO.jpg");
    EXPECT_EQ(Save().SuggestedPictureFileName(), "NGC_7000_HOO");
    struct SaveCase {
        std::string Name;
        std::string Magic;
    };
    for (const SaveCase& c : {SaveCase{"NGC_7000_HOO.jpg", "\xff\xd8"}, SaveCase{"NGC_7000_HOO.fits", "SIMPLE"}}) {
        const fs::path path = m_folders.Root() / c.Name;
        // The dialog hands a file URL.
        Save().SaveStackAsync(QUrl::fromLocalFile(QString::fromStdString(path.string())).toString());
        m_services.Settle();
        EXPECT_EQ(Status(), "Color picture saved as " + c.Name + ".");
        EXPECT_EQ(Head(path, c.Magic.size()), c.Magic) << c.Name;
        EXPECT_FALSE(fs::exists(path.string() + ".part"));
    }
    const FitsImage fits = FitsReader::Read(m_folders.Root() / "NGC_7000_HOO.fits");
    EXPECT_EQ(fits.Planes.size(), 3u) << "the colour picture's planes, not a mono stack";
    EXPECT_EQ(fits.Width, Colour().ShownColour()->Image.Width);

    m_viewModel.ShownStack()->ShowFrame();
    EXPECT_THAT(Save().SuggestedStackFileName().toStdString(), ::testing::EndsWith("_stack.fits"));
}

// The statistics beside the picture are the picture's: its frames and the star SNR of each channel, no bars; the
// histogram is the picture's too.
TEST_F(ColourOnScreenTest, TheStatisticsAndTheHistogramAreThePictures) {
    const StackStatsPanel& stats = *m_viewModel.StackStats();
    EXPECT_FALSE(stats.StackStatsBusy());
    EXPECT_EQ(stats.StackStatsTitle(), "");
    EXPECT_EQ(stats.StackStatsNote(), "");
    ASSERT_EQ(stats.StackStats().size(), 4u);
    EXPECT_EQ(stats.StackStats()[0].Name, "frames");
    EXPECT_EQ(stats.StackStats()[0].Value, "8") << "every channel's stack, not the selected session's";
    const char* channels[] = {"red", "green", "blue"};
    for (std::size_t i = 0; i < 3; ++i) {
        const StackStatsPanel::Row& row = stats.StackStats()[i + 1];
        EXPECT_EQ(row.Name, QStringLiteral("star SNR · ") + channels[i]);
        EXPECT_FALSE(row.Value.isEmpty());
        EXPECT_TRUE(row.Change.isEmpty());
        EXPECT_EQ(row.Tip, StackStatsPanel::StatHint("star SNR"));
    }
    EXPECT_TRUE(stats.StackBarGroups().empty());
    const PreviewPanel& preview = *m_viewModel.Preview();
    EXPECT_EQ(preview.HistogramStretchedLabel(), "The picture");
    ASSERT_TRUE(preview.Histogram().has_value());
    EXPECT_EQ(preview.Histogram()->Stretched, PreviewPanel::PictureHistogram(Shown().Picture())->Stretched);
    ASSERT_FALSE(preview.HeroDisplay().isNull());
    EXPECT_NE(preview.Histogram()->Stretched, PreviewPanel::PictureHistogram(preview.HeroDisplay())->Stretched)
        << "not the selected frame's";
}

// With no frame selected the header panel shows the stored picture's cards under its title; a selected frame's
// title says that it is not the picture on screen.
TEST_F(ColourOnScreenTest, TheHeaderPanelShowsThePicturesFileWithNoFrameSelected) {
    HeaderPanel& header = *m_viewModel.Header();
    header.SetHeaderOpen(true);
    m_services.Settle();
    EXPECT_THAT(header.HeaderTitle().toStdString(),
                ::testing::EndsWith(" - the selected frame (a stack is on screen)"));
    // Made with no frame selected (from the Stacks pop-up or a rail line).
    const ColourPictureOption hoo = Hoo();
    m_viewModel.Frames()->SetSelectedRow(nullptr);
    Colour().MakeColourPicture(hoo);
    m_services.Settle();
    ASSERT_TRUE(Shown().ShowingColour());
    EXPECT_EQ(header.HeaderTitle(), "NGC 7000 · HOO (Ha + OIII)");
    const auto stored = Store().Find(ColourPictureFile::StoreKey("NGC 7000", ColourPalette::Hoo, false));
    ASSERT_TRUE(stored.has_value());
    const auto naxis3 = std::ranges::find_if(header.HeaderShownLines(), [](const HeaderLine& line) {
        return line.Keyword == "NAXIS3";
    });
    ASSERT_NE(naxis3, header.HeaderShownLines().end()) << "the picture's own file";
    EXPECT_EQ(naxis3->Value, "3");
}

// Edit… opens the picture itself: its linear planes at its size, its own look fitted at full resolution, its two
// stacks as inputs, and its other version as a stars choice that makes the picture when asked.
TEST_F(ColourOnScreenTest, TheEditorGetsThePictureWithItsStacksAsInputs) {
    std::optional<EditorSource> source;
    m_viewModel.Edit()->PrepareEditorAsync([&](std::optional<EditorSource> made) { source = std::move(made); });
    m_services.Settle();
    ASSERT_TRUE(source.has_value()) << Status();
    const ColourPicture& picture = *Colour().ShownColour();
    EXPECT_EQ(source->Title, "NGC 7000 · HOO (Ha + OIII)");
    EXPECT_EQ(source->Detail, picture.Caption);
    EXPECT_EQ(source->FileStem, "NGC_7000_HOO");
    EXPECT_EQ(source->Picture.Planes.size(), 3u);
    EXPECT_EQ(source->Picture.Width, picture.Image.Width);
    EXPECT_EQ(source->Picture.Planes.front(), picture.Linear.front());
    EXPECT_TRUE(source->FitFullResolution);
    EXPECT_EQ(source->InitialLook, LayerLook::Default(LayerKind::Sky));
    ASSERT_EQ(source->Inputs.size(), 2u);
    for (const ColourStackPlan& plan : Colour().LastRun()->Plans) {
        EXPECT_NE(std::ranges::find(source->Inputs, Store().Find(plan.Key)->Path), source->Inputs.end()) << plan.Key;
    }
    // Every frame grades good here: the target offers no other version, hence no stars choice.
    EXPECT_TRUE(source->StarsChoices.empty());
}

// With a rejected frame the picture's other version (all frames) is offered for its stars; asked for from the
// editor's thread, it is made without taking the screen and read back from its stored file.
TEST_F(ColourOnScreenTest, TheOtherVersionIsAStarsChoiceMadeWhenTheEditorAsks) {
    FrameRow* rejected = m_viewModel.Frames()->RowOf(QString::fromStdString(m_first));
    m_viewModel.Frames()->SetManualVerdict(rejected, "bad");
    m_services.Settle();
    Colour().MakeColourPicture(Hoo());
    m_services.Settle();
    ASSERT_TRUE(Shown().ShowingColour());
    std::optional<EditorSource> source;
    m_viewModel.Edit()->PrepareEditorAsync([&](std::optional<EditorSource> made) { source = std::move(made); });
    m_services.Settle();
    ASSERT_TRUE(source.has_value());
    ASSERT_EQ(source->StarsChoices.size(), 1u);
    const StarsChoice& choice = source->StarsChoices.front();
    EXPECT_EQ(choice.Label, "HOO (Ha + OIII) picture \u00b7 all frames");
    EXPECT_EQ(choice.Detail, "Ha 4 \u00b7 OIII 4");
    std::vector<std::string> reports;
    LinearPicture made;
    std::atomic<bool> returned = false;
    std::thread editor([&] {
        made = choice.Make([&](const std::string& text) { reports.push_back(text); }, {});
        returned = true;
    });
    // The editor's thread waits for the run, which belongs to this (the UI) thread.
    const bool done = halvorn::testing::Eventually([&] {
        m_services.Settle();
        return returned.load();
    });
    editor.join();
    ASSERT_TRUE(done);
    ASSERT_EQ(made.Planes.size(), 3u) << Status();
    EXPECT_EQ(made.Width, Colour().ShownColour()->Image.Width);
    EXPECT_EQ(reports.front(), "Making the HOO (Ha + OIII) picture\u2026");
    EXPECT_FALSE(Colour().ShownColour()->AllFrames) << "the picture on screen stays";
    EXPECT_TRUE(Colour().LastRun()->Picture->AllFrames);
}

// A rail line of the target offers its colour picture, which a click makes; the Stacks pop-up lists the picture
// its stored stacks make without stacking again.
TEST_F(ColourOnScreenTest, TheRailAndTheStacksPopUpOfferThePicture) {
    // The target's line, both filters' sessions under it (the folders of the filters are lines of their own).
    m_viewModel.Rail()->SetRailLayout("targets");
    RailNode* line = nullptr;
    std::vector<RailNode*> lines = m_viewModel.Rail()->RailItems()->TopLevel();
    while (!lines.empty()) {
        RailNode* node = lines.back();
        lines.pop_back();
        if (node->Sessions().size() == 2) {
            line = node;
            lines = node->Children();
        }
    }
    ASSERT_NE(line, nullptr);
    MenuModel* menu = m_viewModel.Rail()->RailMenuFor(line, {}, {});
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const MenuItem& item : menu->Items()) {
        texts << item.Text;
    }
    const qsizetype heading = texts.indexOf("Color picture");
    ASSERT_GE(heading, 0) << texts.join(" | ").toStdString();
    const qsizetype entry = texts.indexOf("HOO (Ha + OIII)…");
    ASSERT_EQ(entry, heading + 1);
    EXPECT_EQ(menu->Items()[static_cast<std::size_t>(entry)].Hint, "Ha 4 · OIII 4");
    m_viewModel.ShownStack()->ShowFrame();
    const int runs = Colour().RunsStarted();
    menu->Items()[static_cast<std::size_t>(entry)].Action();
    m_services.Settle();
    EXPECT_EQ(Colour().RunsStarted(), runs + 1);
    EXPECT_TRUE(Shown().ShowingColour());

    StacksListPanel& list = *m_viewModel.StacksList();
    list.Open();
    m_services.Settle();
    ASSERT_EQ(list.ColourRows().size(), 1u);
    EXPECT_EQ(list.ColourRows().front().Text, "● HOO (Ha + OIII)");
    EXPECT_EQ(list.ColourRows().front().Hint, "Ha 4 · OIII 4");
    m_viewModel.ShownStack()->ShowFrame();
    list.MakeColour(0);
    EXPECT_FALSE(list.IsOpen());
    m_services.Settle();
    EXPECT_EQ(Colour().RunsStarted(), runs + 2);
    EXPECT_EQ(Colour().LastRun()->StacksMade, 0) << "made from the stored stacks";
}

} // namespace
} // namespace halvorn::app
