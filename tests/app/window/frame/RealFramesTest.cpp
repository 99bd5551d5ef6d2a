/*
 * Runs the real window over two real camera frames and checks that the viewer switches between the
 * binned preview and the full mosaic, and that a scan without metrics hides the measurements.
 * SetUp unpacks the frames into m_folder, which lives as long as the fixture. Scan then analyses
 * that folder, selects the first shown row and waits until its picture is there, so the test
 * bodies start from a drawn frame.
 */
#include "../WindowFixture.h"

#include "support/TempDir.h"

#include <QProcess>
#include <QQmlProperty>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using testing::WindowFixture;

// Two of the shared M 94 frames (a one-shot-colour camera, 1080 × 1920, a GRBG mosaic), funpacked into a folder of
// the test's own; the tests skip without the shared data or funpack.
class RealFramesTest : public WindowFixture {
protected:
    void SetUp() override {
        const fs::path shared = fs::path(HALVORN_SHARED_DATA) / "osc-m94";
        if (!fs::exists(shared)) {
            GTEST_SKIP() << "the shared frames are absent";
        }
        int copied = 0;
        for (const auto& entry : fs::directory_iterator(shared)) {
            const std::string name = entry.path().filename().string();
            // The first two matches are taken in directory order, which the standard leaves
            // unspecified, so no check may depend on which frames they are.
            if (copied == 2 || !name.ends_with(".fit.fz")) {
                continue;
            }
            // Cutting three characters takes off ".fz": "a.fit.fz" is unpacked to "a.fit".
            const fs::path target = m_folder.Path() / name.substr(0, name.size() - 3);
            // The call blocks until the program ends and returns a negative value when it cannot
            // start, so a failed unpacking skips the test just as a missing program does.
            if (QProcess::execute("funpack", {"-O", QString::fromStdString(target.string()),
                                              QString::fromStdString(entry.path().string())}) != 0) {
                GTEST_SKIP() << "funpack is missing";
            }
            ++copied;
        }
    }
    void Scan(bool metrics) const {
        ViewModel().Scan()->SetCalculateMetrics(metrics);
        ViewModel().Scan()->SetFolderPath(QString::fromStdString(m_folder.Path().string()));
        ViewModel().Scan()->Analyse();
        WaitForScanEnd();
        ASSERT_EQ(ViewModel().Frames()->FrameCount(), 2);
        ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().Items().front());
        ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
        QCoreApplication::processEvents();
    }
    halvorn::testing::TempDir m_folder;
};

TEST_F(RealFramesTest, ActualSizeShowsTheWholeMosaicNotItsBinnedPlane) {
    Scan(true);
    // Binning halves each side of the mosaic: 1080 / 2 = 540.
    EXPECT_EQ(ViewModel().Preview()->HeroDisplay().width(), 540) << "the preview draws the binned plane";
    // The floating histogram opens with the window; below the next-steps bar the viewer is shorter and the panel
    // reaches down over the zoom box.
    ViewModel().Preview()->SetDisplayPanelOpen(false);
    Click(Item("ZoomActualButton"));
    // The size is read once the full-size flag is on and no rendering runs any more, since the new
    // picture arrives later than the click.
    ASSERT_TRUE(WaitFor(
        [this] { return ViewModel().Preview()->ShowsFullSize() && !ViewModel().Preview()->IsRenderingPreview(); }));
    EXPECT_EQ(ViewModel().Preview()->HeroDisplay().width(), 1080);
    EXPECT_EQ(ViewModel().Preview()->HeroDisplay().height(), 1920);
    Click(Item("ZoomFitButton"));
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->IsRenderingPreview(); }));
    EXPECT_EQ(ViewModel().Preview()->HeroDisplay().width(), 540) << "Fit goes back to the preview size";
}

TEST_F(RealFramesTest, AFrameScannedWithoutMetricsSaysSoAndShowsNoMeasurements) {
    Scan(false);
    EXPECT_TRUE(Item("NotMeasuredHint")->isVisible());
    EXPECT_FALSE(Item("MeasurementsSection")->isVisible());
    EXPECT_TRUE(Item("FileSection")->isVisible());
    EXPECT_EQ(QQmlProperty::read(Items("FileFactValue").at(3), "text").toString(), "1080 × 1920 px");
}

} // namespace
} // namespace halvorn::app
