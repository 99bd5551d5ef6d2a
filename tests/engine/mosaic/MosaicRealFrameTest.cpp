/*
 * Cuts two crops out of a real frame, writes each to a FITS file with a solution of its own,
 * stitches them, and measures how far their stars land from where the frame's header puts them.
 * One solution built from that header serves as the yardstick: it gives the sky points each crop
 * is fitted to and the expected place of each star. The lists of panels and origins run in step,
 * so a position in a crop can be turned back into a frame column.
 */
#include "mosaic/MosaicStitch.h"

#include "common/InvariantNumber.h"
#include "mosaic/PanelLoading.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

using namespace halvorn;
using namespace halvorn::MosaicStitcher;
using halvorn::testing::TempDir;

namespace {

constexpr double Rad = std::numbers::pi / 180;
// The frame must be at least this wide, as the second crop starts at its width less 600, and
// narrower than 1200 columns for the crops to overlap.
constexpr int CropWidth = 600;

// Two overlapping crops of the real mono frame, each with a solution about its own centre fitted to the frame's
// sky: the mosaic places every star of both crops where the frame's solution puts it, within half a pixel.
TEST(MosaicRealFrame, CropsOfARealFrameMeetOnTheFramesSky) {
    const std::string folderPath = halvorn::testing::SharedDataFolder("mono-rice");
    if (folderPath.empty()) {
        GTEST_SKIP() << "the shared frames are not here";
    }
    const FitsImage frame = FitsReader::Read(std::filesystem::path(folderPath) / "star_test1.fit.fz");
    // A card whose text is not a number counts as 0.
    const auto card = [&](const char* key) { return ParseInvariantDouble(frame.Header.at(key)).value_or(0); };
    // The frame's solution (CDELT and PC, its reference pixel where the header puts it, the SIP terms left out).
    const Wcs truth({{{card("CDELT1") * card("PC1_1") * Rad, card("CDELT1") * card("PC1_2") * Rad},
                      {card("CDELT2") * card("PC2_1") * Rad, card("CDELT2") * card("PC2_2") * Rad}}},
                    card("CRVAL1") * Rad, card("CRVAL2") * Rad, card("CRPIX1") - 1, card("CRPIX2") - 1);
    TempDir folder;
    std::vector<std::shared_ptr<MosaicPanel>> panels;
    std::vector<int> origins;
    for (const int x0 : {0, frame.Width - CropWidth}) {
        std::vector<float> crop(static_cast<std::size_t>(CropWidth) * frame.Height);
        for (int y = 0; y < frame.Height; ++y) {
            for (int x = 0; x < CropWidth; ++x) {
                crop[static_cast<std::size_t>(y) * CropWidth + x] =
                    frame.Data[static_cast<std::size_t>(y) * frame.Width + x0 + x];
            }
        }
        std::vector<PixelPoint> pixels;
        std::vector<SkyPoint> skies;
        // Eleven steps each way give 121 points that include the crop's outermost pixels: at gx =
        // 10 the column is 599.
        for (int gy = 0; gy <= 10; ++gy) {
            for (int gx = 0; gx <= 10; ++gx) {
                const PixelPoint pixel{gx * (CropWidth - 1) / 10.0, gy * (frame.Height - 1) / 10.0};
                pixels.push_back(pixel);
                skies.push_back(truth.PixelToSky(x0 + pixel.X, pixel.Y));
            }
        }
        const PixelPoint middle{(CropWidth - 1) / 2.0, (frame.Height - 1) / 2.0};
        // Fitting about the crop's own centre gives each crop its own tangent point, so the two
        // solutions differ as those of separate exposures would.
        const std::optional<Wcs::FitResult> fit =
            Wcs::Fit(pixels, skies, middle, truth.PixelToSky(x0 + middle.X, middle.Y));
        ASSERT_TRUE(fit);
        const Wcs& own = fit->Solution;
        // The determinant is negative for an unmirrored sky, so its absolute value is taken before
        // the root. The result goes from radians to degrees to arcseconds.
        const PlateSolution plate{.RaDeg = own.RefRa() / Rad,
                                  .DecDeg = own.RefDec() / Rad,
                                  .PixelScaleArcsec = std::sqrt(std::abs(own.Det())) / Rad * 3600,
                                  .SensorWidth = CropWidth,
                                  .SensorHeight = frame.Height,
                                  .CdXX = own.Cd()[0][0],
                                  .CdXY = own.Cd()[0][1],
                                  .CdYX = own.Cd()[1][0],
                                  .CdYY = own.Cd()[1][1]};
        FitsWriter::Cards cards;
        for (const auto& wcsCard : plate.ToFitsWcsCards(1)) {
            cards.push_back(wcsCard);
        }
        const std::string path = (folder / ("crop" + std::to_string(x0) + ".fits")).string();
        const std::vector<std::span<const float>> planes{crop};
        FitsWriter::WritePlanes(path, planes, CropWidth, frame.Height, &cards);
        // The solution reaches the panel only through the cards just written, as no other source
        // is passed.
        panels.push_back(LoadPanelFromFile(path, {}, {}, std::nullopt));
        origins.push_back(x0);
    }
    MosaicOptions options;
    options.FlattenPanelsFirst = false;
    // Stitching sets the refinements that the loop below applies, so it has to come first.
    const MosaicResult result = Stitch(panels, options, {}, {}, {}, nullptr, nullptr);
    ASSERT_EQ(result.WarpedPanels.size(), 2u);
    // Each crop's stars, placed through its refinement on the canvas, against the frame's sky on the canvas.
    double squares = 0;
    int measured = 0;
    for (std::size_t k = 0; k < panels.size(); ++k) {
        const Wcs own = panels[k]->Plate->ToWcs();
        for (const Star& star : panels[k]->Stars) {
            // A star goes to the sky through its crop's own solution and from there to the canvas,
            // where the refinement corrects it. The expected place starts from the same pixel,
            // shifted by the crop's origin, through the frame's solution.
            const SkyPoint seen = own.PixelToSky(star.X, star.Y);
            const std::optional<PixelPoint> projected = result.Layout->SkyToMosaicPixel(seen.Ra, seen.Dec);
            const SkyPoint real = truth.PixelToSky(origins[k] + star.X, star.Y);
            const std::optional<PixelPoint> expected = result.Layout->SkyToMosaicPixel(real.Ra, real.Dec);
            // Either projection can come back empty, so the test stops here before the values are
            // read.
            ASSERT_TRUE(projected && expected);
            const PixelPoint placed = panels[k]->ApplyCanvasRefinement(projected->X, projected->Y);
            squares += std::pow(placed.X - expected->X, 2) + std::pow(placed.Y - expected->Y, 2);
            ++measured;
        }
    }
    // Also keeps the mean below from dividing by zero.
    ASSERT_GT(measured, 20);
    // This is the root mean square distance over both crops, in canvas pixels.
    EXPECT_LT(std::sqrt(squares / measured), 0.5);
}

} // namespace
