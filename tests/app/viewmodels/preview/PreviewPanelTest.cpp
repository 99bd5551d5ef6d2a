/*
 * Drives the preview panel through quick changes of selection and through pinning a stretch
 * reference. Renders wait in the manual services until a test runs them, which makes it possible
 * to count jobs and to look at the panel while one is pending. The frames are real small files, so
 * a read can be made to fail by deleting one.
 */
#include "viewmodels/preview/PreviewPanel.h"

#include "PreviewPanelFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

using PreviewPanelTest = PreviewPanelFixture;

TEST_F(PreviewPanelTest, ThreeQuickShowsRenderTwiceAndShowOnlyTheLast) {
    FrameRow* a = Frame("a.fits", 1);
    FrameRow* b = Frame("b.fits", 2);
    FrameRow* c = Frame("c.fits", 3);
    Select(a);
    Select(b);
    Select(c);
    EXPECT_EQ(m_panel.PreviewCaption(), "Rendering…");
    int jobs = 0;
    // Finished jobs can post results and posts can queue further jobs, so the loop goes on until
    // both queues are empty.
    while (m_services.PendingJobs() + m_services.PendingPosts() > 0) {
        jobs += m_services.RunBackground();
        m_services.RunPosted();
    }
    EXPECT_EQ(jobs, 2) << "the first was in flight; the second was replaced while it waited";
    // Two renders ran, for a and c, but a was no longer selected when its result came, so only c's
    // is applied.
    EXPECT_EQ(m_panel.PreviewCounts().Applied, 1);
    EXPECT_EQ(m_panel.Preview().width(), 128);
    EXPECT_TRUE(m_panel.StretchAvailable());
    Select(nullptr);
    EXPECT_TRUE(m_panel.Preview().isNull());
    EXPECT_FALSE(m_panel.StretchAvailable());
}

TEST_F(PreviewPanelTest, APinnedReferenceGivesItsSessionTheStretchAndABestFrameThatFailsSaysSo) {
    FrameRow* shown = Frame("a.fits", 1);
    FrameRow* best = Frame("b.fits", 2);
    Select(shown);
    m_services.Settle();
    QSignalSpy pinned(&m_panel, &PreviewPanel::PinnedChanged);
    m_panel.SetReference();
    EXPECT_EQ(pinned.count(), 1);
    EXPECT_EQ(m_panel.ReferenceLabel(), "ref: " + shown->ShortName());
    const auto references = PreviewPanel::StretchReferencesOf(m_rows, m_panel.ReferencePath());
    ASSERT_EQ(references.size(), 1U);
    EXPECT_EQ(references.begin()->second, shown->Result().Path);
    m_panel.ClearReference();
    EXPECT_EQ(pinned.count(), 2);

    // The verdict is changed in the record the row shares, which leaves b the only good frame and
    // so the best.
    shown->SharedResult()->Verdict = "bad";
    ASSERT_EQ(m_panel.BestInSession(shown), best);
    fs::remove(m_dir / "b.fits");
    m_panel.PinBest();
    m_services.Settle();
    EXPECT_TRUE(m_status.startsWith("Could not read the best frame: ")) << m_status.toStdString();
    EXPECT_FALSE(m_panel.ReferencePath().has_value());
    // The failed pin sends no signal: the count still stands at the two from setting and clearing
    // the reference.
    EXPECT_EQ(pinned.count(), 2);
}

} // namespace
} // namespace halvorn::app
