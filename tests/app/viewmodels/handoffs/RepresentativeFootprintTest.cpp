/*
 * Checks which frame RepresentativeFootprint::Of picks out of a session, and the path, size and
 * plate it gives back. Each row of a case table becomes one session, built from frames made by
 * Plate and Frame. One frame also exists as a FITS file in a temporary folder, because its
 * solution has to come from the header and not from the FrameResult.
 */
#include "viewmodels/handoffs/RepresentativeFootprint.h"

#include "measure/FrameResult.h"
#include "pictures/FitsWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

PlateSolution Plate(double ra, int width, int height) {
    PlateSolution plate;
    plate.RaDeg = ra;
    plate.DecDeg = 12;
    plate.PixelScaleArcsec = 6;
    plate.SensorWidth = width;
    plate.SensorHeight = height;
    // 6 arcseconds per pixel turned into radians: one radian is about 206265 arcseconds. The minus
    // sign makes right ascension fall as x grows.
    plate.CdXX = -6.0 / 206265;
    plate.CdYY = 6.0 / 206265;
    return plate;
}

FrameResult Frame(std::string path, int stars, std::optional<PlateSolution> plate = std::nullopt) {
    FrameResult frame;
    frame.Path = std::move(path);
    frame.NStars = stars;
    frame.Width = 300;
    frame.Height = 200;
    frame.Plate = std::move(plate);
    return frame;
}

// Which frame stands for the sessions, its size and plate.
TEST(RepresentativeFootprint, TheSolvedFrameWithTheMostStarsStandsForTheSessions) {
    const halvorn::testing::TempDir folder;
    // A frame solved only in its file's header.
    const std::string headerSolved = (folder / "header.fits").string();
    const std::vector<float> plane(300 * 200, 0.1f);
    // The span views plane without copying it, so plane has to live until WritePlanes returns.
    const std::vector<std::span<const float>> planes{plane};
    // 187.4 appears in no FrameResult, so a footprint with this right ascension must have been
    // read from the file.
    const auto cards = Plate(187.4, 300, 200).ToFitsWcsCards(1);
    FitsWriter::WritePlanes(headerSolved, planes, 300, 200, &cards);

    FrameResult dark = Frame("/d/dark.fits", 90);
    dark.ImageType = "Dark";
    FrameResult failed = Frame("/d/failed.fits", 80);
    failed.Error = "unreadable";
    // Frame gives 300 x 200 pixels; at bin 2 the expected footprint is the unbinned 600 x 400.
    FrameResult binned = Frame("/d/binned.fits", 50);
    binned.AnalysisBin = 2;
    // In the tie both frames have 30 stars, and their different sizes, 600 x 400 against 6 x 4,
    // show which one was taken.
    const struct {
        const char* Name;
        std::vector<FrameResult> Frames;
        std::optional<std::string> Path;
        int Width;
        int Height;
        std::optional<double> Ra;
    } cases[] = {
        {"the solved frame wins over more stars unsolved",
         {Frame("/d/a.fits", 70), Frame("/d/b.fits", 20, Plate(187, 600, 400)),
          Frame("/d/c.fits", 30, Plate(187.1, 600, 400))},
         "/d/c.fits",
         600,
         400,
         187.1},
        {"the first on a tie",
         {Frame("/d/b.fits", 30, Plate(187, 600, 400)), Frame("/d/c.fits", 30, Plate(188, 6, 4))},
         "/d/b.fits",
         600,
         400,
         187},
        {"none solved: the most stars, solved by its header",
         {Frame("/d/a.fits", 10), Frame(headerSolved, 40)},
         headerSolved,
         300,
         200,
         187.4},
        {"none solved, no header solution: the size of the binned frame",
         {Frame("/d/a.fits", 10), binned},
         "/d/binned.fits",
         600,
         400,
         std::nullopt},
        {"dark and failed frames stand for nothing", {dark, failed}, std::nullopt, 0, 0, std::nullopt},
    };
    for (const auto& test : cases) {
        SessionFacts session;
        // The session keeps pointers into test.Frames, so the reference in the loop matters: a
        // copied frame would be gone after its turn.
        for (const FrameResult& frame : test.Frames)
            session.Frames.push_back(&frame);
        const RepresentativeFootprint footprint = RepresentativeFootprint::Of({&session});
        EXPECT_EQ(footprint.Path, test.Path) << test.Name;
        EXPECT_EQ(footprint.Width, test.Width) << test.Name;
        EXPECT_EQ(footprint.Height, test.Height) << test.Name;
        // Stops the test on a mismatch, since the plate is dereferenced below.
        ASSERT_EQ(footprint.Plate.has_value(), test.Ra.has_value()) << test.Name;
        if (test.Ra) {
            EXPECT_NEAR(footprint.Plate->RaDeg, *test.Ra, 1e-6) << test.Name;
        }
    }
}

} // namespace
} // namespace halvorn::app
