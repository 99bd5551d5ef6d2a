/*
 * Checks how the preview answers changes made elsewhere: a corrected target, a moved threshold, a
 * cleared list. Frames are small images written to disk with a matching row, so that there is
 * something to load. Time is the fixture's own: Advance moves the clock and Settle runs the jobs
 * that have come due, so both are needed before a redraw can be counted.
 */
#include "viewmodels/owner/MainViewModel.h"

#include "ViewModelFixture.h"

#include "preview/ScatteredStars.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the viewer does on a change elsewhere: the main view model wires these.
class MainViewModelPreviewTest : public ViewModelFixture {
protected:
    // The file must exist before the row does, as inserting or selecting a row can start loading
    // its preview. The values given grade as good, so a test that wants a rejected frame changes
    // the verdict afterwards.
    FrameRow* Frame(const std::string& name, std::uint64_t seed = 1) {
        testing::WriteSmallLight(m_dir / name, seed);
        FrameResult result;
        result.Path = (m_dir / name).string();
        result.ImageType = "Light Frame";
        result.Measured = true;
        result.Object = "M31";
        result.Filter = "Ha";
        result.ExpTime = "300";
        result.NStars = 30;
        result.NShapeStars = 25;
        result.MedianFwhm = 3;
        result.CoherentEllip = 0.02;
        result.Width = 128;
        result.Height = 128;
        result.Stars = testing::ScatteredStars(0, 0, 0);
        return m_viewModel.Frames()->InsertRow(result);
    }

    testing::TempDir m_dir;
};

TEST_F(MainViewModelPreviewTest, TheBestFrameIsSoughtAmongTheFramesOfTheCorrectedTarget) {
    auto& vm = m_viewModel;
    FrameRow* bad = Frame("a.fits");
    FrameRow* other = Frame("b.fits");
    // Verdict and object are written straight into the shared results, so the targets have to be
    // rebuilt before they are asked for.
    bad->SharedResult()->Verdict = "bad";
    other->SharedResult()->Object = "Big Galaxy";
    vm.Rail()->RebuildTargets();
    // The rejected frame is alone in its target, so there is no best one. Once the other target is
    // renamed to match, its good frame is found.
    EXPECT_EQ(vm.Preview()->BestInSession(bad), nullptr);
    vm.Rail()->RenameTarget("Big Galaxy", bad->TargetName());
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->BestInSession(bad), other);
}

TEST_F(MainViewModelPreviewTest, SliderDefaultsComeFromTheBalancedProfile) {
    auto& vm = m_viewModel;
    EXPECT_EQ(vm.Defaults()->DefaultOf("StretchBlack"), -2.8);
    EXPECT_EQ(vm.Defaults()->DefaultOf("SkyHorizon"), 0.6);
    ASSERT_TRUE(vm.Defaults()->DefaultOf("MaxFwhm").has_value());
    ASSERT_TRUE(vm.Defaults()->DefaultOf("TrailPercentLimit").has_value());
    const double trail = *vm.Defaults()->DefaultOf("TrailPercentLimit");
    // This default has to be a whole number.
    EXPECT_EQ(trail, std::nearbyint(trail));
    // An unknown name gives an empty optional, or an invalid QVariant, and no made-up default.
    EXPECT_FALSE(vm.Defaults()->DefaultOf("NoSuchSlider").has_value());
    EXPECT_FALSE(vm.Defaults()->DefaultValueOf("NoSuchSlider").isValid());
}

TEST_F(MainViewModelPreviewTest, ThresholdChangesRedrawTheShownFrameOnce250MsAfterTheLast) {
    auto& vm = m_viewModel;
    vm.Preview()->SetShowWhiskers(true); // whiskers are coloured by the trail threshold
    vm.Frames()->SetSelectedRow(Frame("a.fits"));
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->StretchNote(), "");
    const int before = vm.Preview()->PreviewCounts().Applied;
    // Each change starts the 250 ms wait again. The last one comes with 100 ms still to run inside
    // the loop; 149 ms more make 249 and nothing is drawn, and 1 ms more brings the single redraw.
    // It uses the last threshold, 0.2 + 0.05 * 3 = 0.35, seen in the signature as 0.350.
    for (int i = 1; i <= 3; ++i) {
        vm.Screening()->SetTrailThreshold(0.2 + 0.05 * i);
        m_services.Advance(100ms);
        m_services.Settle();
    }
    m_services.Advance(149ms);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PreviewCounts().Applied, before);
    m_services.Advance(1ms);
    m_services.Settle();
    EXPECT_EQ(vm.Preview()->PreviewCounts().Applied, before + 1);
    EXPECT_TRUE(vm.Preview()->RenderSignature().contains("|0.350|"));
}

TEST_F(MainViewModelPreviewTest, ClearingTheResultsLetsThePlaybackPicturesGo) {
    auto& vm = m_viewModel;
    std::vector<FrameRow*> rows;
    for (int i = 1; i <= 3; ++i) {
        rows.push_back(Frame("f" + std::to_string(i) + ".fits", static_cast<std::uint64_t>(i)));
    }
    m_services.Settle();
    // Ten pictures are asked for around the last frame, but there are just two other frames, so
    // two are held.
    vm.Preview()->PrefetchAround(rows.back(), 10);
    m_services.Settle();
    ASSERT_EQ(vm.Preview()->PlayPictures().Size(), 2u);
    vm.ClearResults();
    EXPECT_EQ(vm.Preview()->PlayPictures().Size(), 0u);
}

} // namespace
} // namespace halvorn::app
