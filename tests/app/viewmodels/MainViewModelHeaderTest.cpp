/*
 * Tests the header panel of the window's view model against small frames written to disk.
 * Selecting a row while the panel is open starts a read as a background job, and Settle runs the
 * waiting jobs until the lines can be checked. HeaderReadsStarted counts the reads, which shows
 * when the model reads again and when it keeps what it has. The panel toggles and the filter over
 * the shown lines are covered too.
 */
#include "viewmodels/MainViewModel.h"

#include "ViewModelFixture.h"

#include "pictures/FitsImage.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Makes the result only; a test that writes no file for the path gets a frame whose header cannot
// be read.
FrameResult Light(const fs::path& path) {
    FrameResult result;
    result.Path = path.string();
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    result.CoherentEllip = 0.02;
    return result;
}

// A small frame whose header tells its exposure and its object.
void WriteFrame(const fs::path& path, const std::string& object) {
    FitsImage image;
    image.Width = 8;
    image.Height = 8;
    // 64 values for 8 by 8 pixels; the three numbers have to change together.
    image.Data = FloatBuffer(64, 100.0f);
    image.Header["EXPTIME"] = "300";
    image.Header["OBJECT"] = object;
    testing::WriteSyntheticFits(path, image, testing::FitsSamples::UnsignedShort);
}

class MainViewModelHeaderTest : public ViewModelFixture {
protected:
    // The file is written before the row is inserted, so any header read finds it.
    FrameRow* Row(const std::string& name, const std::string& object = "M31") {
        WriteFrame(m_dir / name, object);
        return m_viewModel.InsertRow(Light(m_dir / name));
    }
    // The keywords in shown order, after the filter has been applied.
    QStringList ShownKeywords() const {
        QStringList keywords;
        for (const auto& line : m_viewModel.HeaderShownLines()) {
            keywords << line.Keyword;
        }
        return keywords;
    }

    testing::TempDir m_dir;
};

TEST_F(MainViewModelHeaderTest, ReadsOnlyWhileOpenAndOnlyForANewFrame) {
    auto& vm = m_viewModel;
    FrameRow* first = Row("a.fits");
    vm.SetSelectedRow(first);
    m_services.Settle();
    EXPECT_EQ(vm.HeaderReadsStarted(), 0);
    EXPECT_FALSE(vm.HasHeader());

    vm.SetHeaderOpen(true);
    m_services.Settle();
    EXPECT_EQ(vm.HeaderReadsStarted(), 1);
    EXPECT_TRUE(ShownKeywords().contains("EXPTIME"));
    EXPECT_EQ(vm.HeaderTitle(), first->ShortName());

    // Deselecting drops the header at once, without a Settle. The model also forgets which frame
    // it had read, so choosing the same row again costs a second read.
    vm.SetSelectedRow(nullptr);
    EXPECT_FALSE(vm.HasHeader());
    vm.SetSelectedRow(first);
    m_services.Settle();
    EXPECT_EQ(vm.HeaderReadsStarted(), 2);
    // Closing the panel keeps the header, unlike deselecting, so reopening needs no job.
    vm.SetHeaderOpen(false);
    vm.SetHeaderOpen(true);
    EXPECT_EQ(m_services.PendingJobs(), 0u); // the same frame again: nothing is read
    EXPECT_EQ(vm.HeaderReadsStarted(), 2);
}

TEST_F(MainViewModelHeaderTest, ThePanelTogglesFlipTheirFlags) {
    auto& vm = m_viewModel;
    // The inspector's starting state is not assumed, so it is remembered; the other two panels
    // have known starts, display open and header closed.
    const bool inspector = vm.IsInspectorVisible();
    EXPECT_TRUE(vm.DisplayPanelOpen()) << "the display panel is open at start";
    EXPECT_FALSE(vm.HeaderOpen());
    QSignalSpy display(&vm, &MainViewModel::DisplayPanelOpenChanged);
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(vm.ToggleDisplayPanelCommand()->Run());
        EXPECT_TRUE(vm.ToggleHeaderCommand()->Run());
        EXPECT_TRUE(vm.ToggleInspectorCommand()->Run());
        // Round 1 turns each panel away from its start and round 2 brings it back, so the display
        // panel is open again after the loop and the call to set it open below is no change.
        const bool flipped = round % 2 == 1;
        EXPECT_EQ(vm.DisplayPanelOpen(), !flipped);
        EXPECT_EQ(vm.HeaderOpen(), flipped);
        EXPECT_EQ(vm.IsInspectorVisible(), flipped ? !inspector : inspector);
    }
    EXPECT_EQ(display.count(), 2);
    vm.SetDisplayPanelOpen(true);
    EXPECT_EQ(display.count(), 2) << "setting the same value announces nothing";
}

TEST_F(MainViewModelHeaderTest, QuickSelectionsShowTheLastFramesHeader) {
    auto& vm = m_viewModel;
    FrameRow* a = Row("a.fits", "first");
    FrameRow* b = Row("b.fits", "second");
    FrameRow* c = Row("c.fits", "third");
    vm.SetHeaderOpen(true);
    // Three selections without a Settle between them: reads for a and b may still be waiting when
    // c is chosen, and their results must not end up in the panel.
    vm.SetSelectedRow(a);
    vm.SetSelectedRow(b);
    vm.SetSelectedRow(c);
    m_services.Settle();
    const auto& lines = vm.HeaderShownLines();
    const auto object = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.Keyword == "OBJECT"; });
    ASSERT_NE(object, lines.end());
    EXPECT_EQ(object->Value, "third");
    EXPECT_EQ(vm.HeaderTitle(), c->ShortName());
}

TEST_F(MainViewModelHeaderTest, TheFilterIgnoresCaseAndBlanksShowEverything) {
    auto& vm = m_viewModel;
    vm.SetSelectedRow(Row("a.fits"));
    vm.SetHeaderOpen(true);
    m_services.Settle();
    // Taken from the unfiltered header instead of a fixed number, so the test does not depend on
    // how many cards the written file holds.
    const auto all = vm.HeaderShownLines().size();
    vm.SetHeaderFilter("exptime");
    EXPECT_EQ(ShownKeywords(), QStringList{"EXPTIME"});
    EXPECT_EQ(vm.HeaderCountText(), "1 of " + QString::number(all) + " cards");
    EXPECT_TRUE(vm.HeaderText().endsWith("\r\n"));
    // A filter of blanks counts as none: every line returns and the count loses its "1 of" part.
    vm.SetHeaderFilter("   ");
    EXPECT_EQ(vm.HeaderShownLines().size(), all);
    EXPECT_EQ(vm.HeaderCountText(), QString::number(all) + " cards");
}

TEST_F(MainViewModelHeaderTest, AnUnreadableFileSaysWhyAndIsReadAgainNextTime) {
    auto& vm = m_viewModel;
    // No file is written for this row, so the read fails.
    FrameRow* bad = vm.InsertRow(Light(m_dir / "gone.fits"));
    vm.SetSelectedRow(bad);
    vm.SetHeaderOpen(true);
    m_services.Settle();
    // The failure appears as a single line with its reason in Comment, in the same place as
    // ordinary header lines.
    ASSERT_EQ(vm.HeaderShownLines().size(), 1u);
    EXPECT_TRUE(vm.HeaderShownLines()[0].Comment.startsWith("Could not read the header: "));
    // Reopening keeps a header that was read, but a failed read is not kept: the second opening
    // starts another, so a file that turns up later can be shown.
    vm.SetHeaderOpen(false);
    vm.SetHeaderOpen(true);
    m_services.Settle();
    EXPECT_EQ(vm.HeaderReadsStarted(), 2);
}

} // namespace
} // namespace halvorn::app
