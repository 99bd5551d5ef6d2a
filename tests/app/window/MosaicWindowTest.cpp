#include "WindowFixture.h"
#include "ClickPoint.h"

#include "mosaic/MosaicStitch.h"
#include "mosaic/PanelLoading.h"
#include "support/MosaicSky.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QTest>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

using halvorn::testing::MosaicSky;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyWidth;

// The mosaic stitcher opened from the main window's Create menu, over its own model.
class MosaicWindowTest : public WindowFixture {
protected:
    MosaicWindowTest() { OpenWindow(); }

    QQuickWindow& OpenFromCreateMenu() {
        Click(Item(QStringLiteral("CreateButton")));
        Click(Item(QStringLiteral("CreateMosaicItem")));
        EXPECT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
        QQuickWindow* window = Mosaic().Window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }
    QQuickItem* Named(const QString& name) const { return FindIn(Mosaic().Window()->contentItem(), name); }
    void Press(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        QTest::mouseClick(Mosaic().Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
    }

    halvorn::testing::TempDir m_panels;
};

TEST_F(MosaicWindowTest, CreateMenuOpensOneStitcherThatStitchesItsPanels) {
    QQuickWindow& window = OpenFromCreateMenu();
    EXPECT_EQ(window.title(), QStringLiteral("Veldrin · Mosaic Stitcher"));
    EXPECT_EQ(window.transientParent(), &Window());
    ASSERT_NE(Named(QStringLiteral("StitchButton")), nullptr);
    EXPECT_FALSE(Named(QStringLiteral("StitchButton"))->isEnabled());
    EXPECT_FALSE(Named(QStringLiteral("ApplyToWorkflowButton"))->isVisible());
    EXPECT_EQ(Named(QStringLiteral("LayoutSummaryText"))->property("text").toString(),
              QStringLiteral("No panels loaded yet."));

    // A second request brings the same window to the front.
    Controller().OpenMosaic();
    EXPECT_EQ(Mosaic().Window(), &window);

    const MosaicSky sky;
    MosaicViewModel& model = *Mosaic().Model();
    model.AddFiles(std::vector<std::string>{sky.Panel(m_panels, "a.fits", 0, 0, 0, 1),
                                            sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2)});
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    EXPECT_THAT(Named(QStringLiteral("MosaicStatusText"))->property("text").toString().toStdString(),
                ::testing::StartsWith("Ready to stitch: 2 panels"));
    ASSERT_NE(Named(QStringLiteral("PanelRow")), nullptr);
    EXPECT_EQ(Named(QStringLiteral("PanelRow"))->property("text").toString(), QStringLiteral("a"));

    EXPECT_TRUE(Named(QStringLiteral("LayoutCanvas"))->isVisible());
    EXPECT_EQ(Named(QStringLiteral("LayoutCanvas"))->property("layout").toList().size(), 2);

    Press(Named(QStringLiteral("StitchButton")));
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.HasResult(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(Named(QStringLiteral("SaveMosaicButton"))->isEnabled());
    EXPECT_TRUE(Named(QStringLiteral("PreviewCanvas"))->isVisible());
    EXPECT_FALSE(Named(QStringLiteral("LayoutCanvas"))->isVisible());

    // A click on a row selects its panel; its sliders trim it on the preview.
    Press(Named(QStringLiteral("PanelRow")));
    EXPECT_EQ(model.SelectedPanelIndex(), 0);
    QQuickItem* brightness = Named(QStringLiteral("PanelBrightnessSlider"));
    ASSERT_NE(brightness, nullptr);
    EXPECT_TRUE(brightness->isVisible());
    EXPECT_FALSE(Named(QStringLiteral("PanelRedCyanSlider"))->isVisible()) << "a mono panel has no colour trims";
    model.SetPanelBrightness(30);
    EXPECT_EQ(brightness->property("value").toDouble(), 30);
    ASSERT_TRUE(WaitFor([&] { return model.Counters().RealtimeRenders == 1; }));
    EXPECT_TRUE(Named(QStringLiteral("ResetTrimButton"))->isEnabled());
    Press(Named(QStringLiteral("SkyFootprintToggle")));
    EXPECT_TRUE(model.ViewingLayout());

    // Esc hides the outline; Delete removes the selected panel from the list.
    model.SetShowPanelOutline(true);
    QTest::keyClick(Mosaic().Window(), Qt::Key_Escape);
    EXPECT_FALSE(model.ShowPanelOutline());
    QTest::keyClick(Mosaic().Window(), Qt::Key_Delete);
    EXPECT_EQ(model.PanelCount(), 1);
    EXPECT_FALSE(model.HasResult());
    ASSERT_TRUE(WaitFor([&] { return !model.Busy(); }));
    // Clear takes the panels away and what the status said of them.
    ASSERT_FALSE(Named(QStringLiteral("MosaicStatusText"))->property("text").toString().isEmpty());
    Press(Named(QStringLiteral("ClearPanelsButton")));
    EXPECT_EQ(model.PanelCount(), 0);
    EXPECT_EQ(Named(QStringLiteral("MosaicStatusText"))->property("text").toString(), QString());

    Press(Named(QStringLiteral("MosaicCloseButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// With a scanned frame selected the viewer's tool bar offers Mosaic…, which opens the same one stitcher.
TEST_F(MosaicWindowTest, TheViewersMosaicButtonOpensTheStitcher) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    QQuickItem* button = Item(QStringLiteral("MosaicButton"));
    ASSERT_TRUE(WaitFor([&] { return button->isVisible(); }));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Mosaic…"));
    Click(button);
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_EQ(Mosaic().Window()->title(), QStringLiteral("Veldrin · Mosaic Stitcher"));
    Press(Named(QStringLiteral("MosaicCloseButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// The Stacks pop-up ends with an entry that opens the stitcher on no files.
TEST_F(MosaicWindowTest, TheStacksPopUpsEntryOpensTheStitcher) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    QQuickItem* button = Item(QStringLiteral("StacksButton"));
    ASSERT_TRUE(WaitFor([&] { return button->isVisible(); }));
    Click(button);
    ASSERT_TRUE(WaitFor([&] { return Item(QStringLiteral("StacksMenu"))->isVisible(); }));
    QQuickItem* entry = Item(QStringLiteral("StacksMenuMosaicItem"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->property("text").toString(), QStringLiteral("Mosaic Stitcher…"));
    EXPECT_EQ(entry->property("hint").toString(), QStringLiteral("targets or files"));
    Click(entry);
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_FALSE(ViewModel().StacksList()->IsOpen()) << "the entry closes the pop-up";
    EXPECT_EQ(Mosaic().Model()->PanelCount(), 0);
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

TEST_F(MosaicWindowTest, FineTuneShowsApplyAndHandsTheMosaicBackOnceOnClose) {
    const MosaicSky sky;
    const std::vector<std::shared_ptr<MosaicPanel>> panels{
        MosaicStitcher::LoadPanelFromFile(sky.Panel(m_panels, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        MosaicStitcher::LoadPanelFromFile(sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {},
                                          std::nullopt)};
    MosaicSetup setup;
    setup.StepResult = MosaicStitcher::Stitch(panels, {}, {}, {}, {}, nullptr, nullptr);
    int applied = 0;
    setup.Apply = [&](const std::vector<std::vector<float>>&, const std::vector<MosaicPanelTrim>&) { ++applied; };
    ASSERT_TRUE(Mosaic().OpenFineTune(std::move(setup), &Window()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Mosaic().Window()));
    EXPECT_TRUE(Named(QStringLiteral("ApplyToWorkflowButton"))->isVisible());
    EXPECT_FALSE(Named(QStringLiteral("StitchButton"))->isVisible());
    EXPECT_FALSE(Named(QStringLiteral("AddPanelsButton"))->isVisible());
    EXPECT_TRUE(Named(QStringLiteral("PreviewCanvas"))->isVisible());
    EXPECT_TRUE(Named(QStringLiteral("PanelBrightnessSlider"))->isVisible()) << "the first panel is selected";
    Press(Named(QStringLiteral("ApplyToWorkflowButton")));
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
    EXPECT_EQ(applied, 1) << "the apply button, then the close: once";
}

// The scanned targets are offered in the picker; Delete typed in its search box edits the text and removes no
// panel, while Delete over the list removes the selected one.
TEST_F(MosaicWindowTest, TargetPickerListsScannedTargetsAndDeleteInItsSearchBoxKeepsThePanels) {
    ScanFrames();
    QQuickWindow& window = OpenFromCreateMenu();
    MosaicViewModel& model = *Mosaic().Model();
    ASSERT_TRUE(model.HasTargetChoices()) << "the scanned frames offer their target";
    EXPECT_TRUE(model.TargetPickerOpen());
    EXPECT_TRUE(Named(QStringLiteral("SelectTargetsToggle"))->property("checked").toBool());
    QQuickItem* row = Named(QStringLiteral("TargetRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("text").toString().toStdString(), model.TargetPicker().Rows()[0].Choice.Title);
    EXPECT_FALSE(Named(QStringLiteral("AddTargetsButton"))->isEnabled());
    Press(row);
    // The rows are made anew from the model's.
    row = Named(QStringLiteral("TargetRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->property("checked").toBool());
    EXPECT_EQ(model.SelectedTargetCount(), 1);
    EXPECT_EQ(Named(QStringLiteral("AddTargetsButton"))->property("text").toString(),
              QStringLiteral("Add 1 selected target"));

    const MosaicSky sky;
    model.AddFiles(std::vector<std::string>{sky.Panel(m_panels, "a.fits", 0, 0, 0, 1),
                                            sky.Panel(m_panels, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2)});
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.PanelCount() == 2; }));
    model.PanelClicked(0);
    ASSERT_EQ(model.SelectedPanelIndex(), 0);

    QQuickItem* search = Named(QStringLiteral("TargetSearchBox"));
    ASSERT_NE(search, nullptr);
    Press(search);
    ASSERT_TRUE(search->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Z);
    QTest::keyClick(&window, Qt::Key_Z);
    QTest::keyClick(&window, Qt::Key_Backspace);
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(model.TargetSearchText(), QStringLiteral("z"));
    EXPECT_EQ(model.PanelCount(), 2) << "the keys went to the text";
    EXPECT_TRUE(model.TargetRows().isEmpty()) << "no target holds \"z\"";

    Press(Named(QStringLiteral("PanelRow")));
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(model.PanelCount(), 1);
    ASSERT_TRUE(WaitFor([&] { return !model.Busy(); }));
    window.close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

TEST_F(MosaicWindowTest, TheStartTileOpensTheStitcherToo) {
    Click(Item(QStringLiteral("StartMosaicTile")));
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_EQ(Mosaic().Window()->title(), QStringLiteral("Veldrin · Mosaic Stitcher"));
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

} // namespace
} // namespace halvorn::app::testing
