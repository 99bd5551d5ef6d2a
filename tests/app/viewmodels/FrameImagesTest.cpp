/*
 * Exercises the picture loader together with the rows that ask it for thumbnails. A row's request
 * joins the loader's queue, a drawing step takes it out, and a separate step hands the finished
 * picture to the row. The tests change the look, the stretch references or the queue between those
 * two steps, to see which finished pictures are still accepted. All but one run with no worker
 * threads, so the test itself decides when each step happens, and the counters from Counted show
 * what was queued, dropped or released.
 */
#include "viewmodels/common/FrameImages.h"

#include "ManualServices.h"

#include "pictures/FitsImage.h"
#include "services/NightVision.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// A loader without workers: the test draws with WorkOnce and hands results over with ApplyFinished.
class FrameImagesTest : public ::testing::Test {
protected:
    // The look can only be given the loader here, once both members exist; rows reach the loader
    // through this pointer.
    FrameImagesTest() { m_look.Images = &m_images; }

    // Returns a plain pointer that stays good for the whole test, because m_rows owns the row and
    // a growing vector moves only the owning pointers. Without a file the row can still queue a
    // request, which is enough for tests that only count.
    FrameRow* Row(const std::string& name, const std::string& object = "M31", bool withFile = true, int width = 8,
                  int height = 8) {
        const fs::path path = m_dir / name;
        if (withFile) {
            FitsImage image;
            image.Width = width;
            image.Height = height;
            image.Data = FloatBuffer(static_cast<std::size_t>(width) * height, 100.0f);
            // One pixel stands out from the flat 100 background. Index 27 is column 3 of row 3 in
            // an 8 by 8 frame (3 * 8 + 3), so a frame passed in here needs at least 28 pixels.
            image.Data[27] = 5000;
            testing::WriteSyntheticFits(path, image, testing::FitsSamples::UnsignedShort);
        }
        auto result = std::make_shared<FrameResult>();
        result->Path = path.string();
        result->ImageType = "Light Frame";
        result->Object = object;
        m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
        return m_rows.back().get();
    }

    // Draws every waiting request and hands the pictures to their rows.
    void DrawAll() {
        // WorkOnce returns false once nothing is waiting, which ends the loop; the pictures then
        // reach their rows in a single step.
        while (m_images.WorkOnce()) {
        }
        m_images.ApplyFinished();
    }

    testing::TempDir m_dir;
    testing::ManualServices m_services;
    NightVision m_night{false};
    FrameImages m_images{m_services.Services(), m_night, 0};
    FrameRowLook m_look{m_night};
    // Declared last and so destroyed first: the rows go while the look and the loader they refer
    // to still exist.
    std::vector<std::unique_ptr<FrameRow>> m_rows;
};

// The files do not exist, since only the queue's bookkeeping matters here.
TEST_F(FrameImagesTest, TwoHundredRequestsKeepTheNewest160AndTheOldestAskAgain) {
    std::vector<FrameRow*> rows;
    for (int i = 0; i < 200; ++i) {
        rows.push_back(Row("f" + std::to_string(i) + ".fits", "M31", false));
        rows.back()->RequestImages();
    }
    // 200 requests against a limit of 160 push out the 40 oldest, rows 0 to 39. Row 39 is
    // therefore the last one dropped and row 40 the oldest still waiting. A dropped row no longer
    // counts as outstanding, which leaves it free to ask again.
    EXPECT_EQ(m_images.Counted().Queued, 160u);
    EXPECT_EQ(m_images.Counted().Dropped, 40);
    EXPECT_FALSE(rows[39]->IsRequestOutstanding());
    EXPECT_TRUE(rows[40]->IsRequestOutstanding());

    // Asking again for a waiting row moves it to the front without a second drawing.
    m_images.Request(*rows[50]);
    EXPECT_EQ(m_images.Counted().Queued, 160u);
    // The single drawing step must pick row 50, which shows that the front of the queue is served
    // first. Its file is missing, yet the row gets its answer and stops waiting.
    ASSERT_TRUE(m_images.WorkOnce());
    m_images.ApplyFinished();
    EXPECT_FALSE(rows[50]->IsRequestOutstanding());
    EXPECT_EQ(m_images.Counted().Queued, 159u);
}

TEST_F(FrameImagesTest, AFailedFrameNeverEntersTheQueue) {
    FrameRow* failed = Row("bad.fits", "M31", false);
    // The error is set after the row was built and Request is called directly, so the loader
    // itself has to turn the frame away, whatever the row would have done.
    failed->SharedResult()->Error = "Truncated FITS data";
    m_images.Request(*failed);
    EXPECT_EQ(m_images.Counted().Queued, 0u);
}

// Requesting all 601 before drawing would lose 441 of them to the queue limit of 160. Drawn one by
// one, row 0 finishes first and is the one to go when the 601st arrives.
TEST_F(FrameImagesTest, The601stThumbnailReleasesTheLeastRecentlyFinished) {
    std::vector<FrameRow*> rows;
    for (int i = 0; i < 601; ++i) {
        rows.push_back(Row("f" + std::to_string(i) + ".fits"));
        rows.back()->RequestImages();
        DrawAll(); // one at a time, so they finish in order
    }
    EXPECT_FALSE(rows[0]->IsThumbnailLoaded());
    EXPECT_TRUE(rows[1]->IsThumbnailLoaded());
    EXPECT_TRUE(rows[600]->IsThumbnailLoaded());
    EXPECT_EQ(m_images.Counted().HeldThumbnails, 600u);
    EXPECT_EQ(m_images.Counted().Released, 1);
}

TEST_F(FrameImagesTest, ASessionStretchRedrawsOnlyTheSessionsWhoseReferenceChanged) {
    FrameRow* a1 = Row("a1.fits", "M31");
    FrameRow* a2 = Row("a2.fits", "M 31");
    // The session key follows the corrected target name and not the header's "M 31", so the
    // reference set below for a1 also covers a2.
    a2->SetTargetName("M31"); // corrected: one session with a1
    FrameRow* b1 = Row("b1.fits", "M42");
    for (FrameRow* row : {a1, a2, b1}) {
        row->RequestImages();
    }
    DrawAll();
    // All three must be loaded first, or the false results below would prove nothing.
    ASSERT_TRUE(a1->IsThumbnailLoaded() && a2->IsThumbnailLoaded() && b1->IsThumbnailLoaded());
    // The map leads from a session key to the path of its reference frame. M42 has no entry before
    // or after, so its thumbnail stays.
    m_images.SetStretchReferences(std::map<std::string, std::string>{{a1->SessionKey(), a1->Result().Path}});
    EXPECT_FALSE(a1->IsThumbnailLoaded());
    EXPECT_FALSE(a2->IsThumbnailLoaded());
    EXPECT_TRUE(b1->IsThumbnailLoaded());
    a2->RequestImages();
    DrawAll();
    EXPECT_TRUE(a2->IsThumbnailLoaded());
}

TEST_F(FrameImagesTest, ALookChangeWhileDrawingDrawsAgainWithTheNewLook) {
    FrameRow* row = Row("a.fits", "M31", true, 400, 300);
    row->RequestImages();
    ASSERT_TRUE(m_images.WorkOnce());
    // The look changes after the drawing but before the handover. The finished picture is out of
    // date, so the loader discards it and queues the row again without the test asking.
    m_images.SetDetail(true);
    m_images.ApplyFinished();
    EXPECT_FALSE(row->IsThumbnailLoaded());
    EXPECT_EQ(m_images.Counted().Queued, 1u); // asked again
    DrawAll();
    EXPECT_TRUE(row->IsThumbnailLoaded());
    // The size shows that the second picture was drawn with the detail look.
    EXPECT_EQ(row->Thumbnail().size(), QSize(FrameImages::ThumbnailWidth, FrameImages::DetailHeight));
}

TEST_F(FrameImagesTest, ResultsOfACountThatWasClearedAreDropped) {
    FrameRow* row = Row("a.fits");
    row->RequestImages();
    ASSERT_TRUE(m_images.WorkOnce());
    // Clear comes between drawing and handover, so the finished picture belongs to a state that is
    // gone and is not counted as loaded.
    m_images.Clear();
    m_images.ApplyFinished();
    EXPECT_FALSE(row->IsThumbnailLoaded());
    EXPECT_EQ(m_images.Counted().Loaded, 0);
}

TEST(FrameImagesWorkers, ClosingWhileBusyIsClean) {
    testing::TempDir dir;
    testing::ManualServices services;
    NightVision night(false);
    FrameRowLook look(night);
    std::vector<std::unique_ptr<FrameRow>> rows;
    auto images = std::make_unique<FrameImages>(services.Services(), night, 4);
    look.Images = images.get();
    // 100 requests stay below the queue limit of 160, so none is pushed out for lack of room.
    for (int i = 0; i < 100; ++i) {
        auto result = std::make_shared<FrameResult>();
        result->Path = (dir.Path() / ("missing" + std::to_string(i) + ".fits")).string();
        rows.push_back(std::make_unique<FrameRow>(result, look));
        rows.back()->RequestImages();
    }
    // After this line look.Images no longer points to a live loader, so nothing below may make a
    // row ask for a picture.
    images.reset(); // stops and joins the workers while they draw
    // What the workers handed to the UI thread before they stopped finds no one to give a picture to.
    services.RunPosted();
    for (const auto& row : rows) {
        EXPECT_FALSE(row->IsThumbnailLoaded()) << row->Result().Path;
    }
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

TEST_F(FrameImagesTest, AReferenceChangeWhileDrawingDrawsAgainOnlyTheChangedSession) {
    FrameRow* a = Row("a.fits", "M31");
    FrameRow* b = Row("b.fits", "M42");
    a->RequestImages();
    b->RequestImages();
    ASSERT_TRUE(m_images.WorkOnce());
    ASSERT_TRUE(m_images.WorkOnce()); // both drawn, neither handed over yet
    // Only the session of a gains a reference, so staleness has to be judged for each finished
    // picture by its own session; rejecting the whole batch would also cost b its picture.
    m_images.SetStretchReferences(std::map<std::string, std::string>{{a->SessionKey(), a->Result().Path}});
    m_images.ApplyFinished();
    EXPECT_FALSE(a->IsThumbnailLoaded());
    EXPECT_TRUE(b->IsThumbnailLoaded());
    EXPECT_EQ(m_images.Counted().Queued, 1u); // a, asked again with its session's stretch
    // An equal map built anew, so the loader has to compare contents to see that nothing changed.
    m_images.SetStretchReferences(std::map<std::string, std::string>{{a->SessionKey(), a->Result().Path}});
    DrawAll();
    EXPECT_TRUE(a->IsThumbnailLoaded());
    EXPECT_TRUE(b->IsThumbnailLoaded()); // the same references again change nothing
}

} // namespace
} // namespace halvorn::app
