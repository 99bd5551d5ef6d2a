/*
 * Whole renders are checked from layers to pixels: preview, 1:1 crop, full picture, merged planes
 * and thumbnails. Screen renders hold four bytes a pixel in blue, green, red order and obey the
 * hide flags; the full picture holds 16-bit words in red, green, blue order and ignores hidden
 * stars. The pipeline keeps maps between renders, so many tests compare a used pipeline with a
 * fresh one on the same layers. Such a fresh pipeline is handed the used one's sky fit, because
 * its own first fit has no earlier baseline to start from. Rendered rows run top-down, stored
 * planes bottom-up.
 */
#include "edit/EditPipeline.h"
#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <stop_token>
#include <vector>

namespace halvorn {
namespace {

using PlaneList = EditLayer::PlaneList;

constexpr int Width = 480;
constexpr int Height = 320;
constexpr int PreviewSize = 240; // a bin of 2

// A noisy sky of 0.05 with round stars every 60 x 50 pixels; colour pictures get a blue-tinted sky and
// alternately red and blue stars.
PlaneList Sky(int planeCount, float noise = 0.002f, unsigned seed = 3) {
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0, noise);
    PlaneList planes(planeCount, std::vector<float>(Width * Height));
    for (int row = 0; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            const double star = 0.6 * std::exp(-(std::pow(x % 60 - 30, 2) + std::pow(row % 50 - 25, 2)) / 5.0);
            // The stars alternate like a chessboard of 60 x 50 cells, starting with red in the
            // first cell. A red star peaks at 0.6 * 1.3 = 0.78 in the red plane and at 0.42 in the
            // blue one.
            const bool red = (x / 60 + row / 50) % 2 == 0;
            for (int p = 0; p < planeCount; ++p) {
                const double tint = planeCount == 1 ? 1.0
                                    : p == 0        ? (red ? 1.3 : 0.7)
                                    : p == 2        ? (red ? 0.7 : 1.3)
                                                    : 1.0;
                // In colour the sky levels are 0.046, 0.050 and 0.054 from red to blue. A mono
                // plane sits at 0.05.
                const float sky = planeCount == 1 ? 0.05f : 0.05f + 0.004f * (p - 1);
                planes[p][row * Width + x] = sky + gauss(random) + static_cast<float>(star * tint);
            }
        }
    }
    return planes;
}

// A colour stars layer: coloured stars on 0, away from the picture's stars.
PlaneList ColourStars() {
    PlaneList planes(3, std::vector<float>(Width * Height));
    for (int row = 0; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            const double star = 0.5 * std::exp(-(std::pow(x % 40 - 10, 2) + std::pow(row % 40 - 10, 2)) / 3.0);
            // The faint tails are cut off so that the background is exactly 0, which means no star
            // light there.
            if (star > 1e-5) {
                planes[0][row * Width + x] = static_cast<float>(star * 1.2);
                planes[1][row * Width + x] = static_cast<float>(star);
                planes[2][row * Width + x] = static_cast<float>(star * 0.6);
            }
        }
    }
    return planes;
}

std::shared_ptr<EditLayer> Layer(PlaneList planes, bool stars = false) {
    return std::make_shared<EditLayer>(std::move(planes), Width, Height, PreviewSize, stars);
}

// The first three bytes of each pixel have to be equal. The fourth is not compared, as it holds no
// colour.
bool IsGrey(const PreviewImage& image) {
    for (std::size_t i = 0; i < image.Pixels.size(); i += 4) {
        if (image.Pixels[i] != image.Pixels[i + 1] || image.Pixels[i] != image.Pixels[i + 2]) {
            return false;
        }
    }
    return true;
}

TEST(EditPipelineRender, MonoPictureRendersGreyWithOneWordAPixel) {
    EditPipeline pipeline(Layer(Sky(1)));
    LayerLook look = pipeline.Look();
    look.Saturation = 1.6; // colour steps must not run on a mono picture
    look.ScnrAmount = 1;
    pipeline.SetLook(look);
    const PreviewImage preview = pipeline.RenderPreview();
    EXPECT_EQ(preview.Width, PreviewSize);
    // 240 * 320 / 480 = 160, so the preview keeps the picture's proportions.
    EXPECT_EQ(preview.Height, PreviewSize * Height / Width);
    EXPECT_TRUE(IsGrey(preview));
    EXPECT_TRUE(IsGrey(pipeline.RenderCrop(10, 10, 100, 80)));
    const StretchedImage full = pipeline.RenderFull();
    EXPECT_EQ(full.Channels, 1);
    EXPECT_EQ(full.Pixels.size(), static_cast<std::size_t>(Width) * Height);
}

TEST(EditPipelineRender, MonoPictureWithColourStarsRendersInColour) {
    EditPipeline pipeline(Layer(Sky(1)));
    pipeline.SetStars(Layer(ColourStars(), true));
    // A single colour layer is enough to make the whole result colour; the mono picture then
    // supplies the same value to the three channels.
    EXPECT_EQ(pipeline.Channels(), 3);
    EXPECT_FALSE(IsGrey(pipeline.RenderPreview()));
    const StretchedImage full = pipeline.RenderFull();
    EXPECT_EQ(full.Channels, 3);
    EXPECT_EQ(full.Pixels.size(), static_cast<std::size_t>(Width) * Height * 3);
    // A star of the stars layer at stored row 290, column 10 (row 29 from the top): red above blue.
    const std::size_t star = (29 * Width + 10) * 3;
    EXPECT_GT(full.Pixels[star], full.Pixels[star + 2]);
}

TEST(EditPipelineRender, HiddenStarsLeaveThePreviewButNotTheFullPicture) {
    EditPipeline pipeline(Layer(Sky(3)));
    pipeline.SetStars(Layer(ColourStars(), true));
    const PreviewImage shown = pipeline.RenderPreview();
    const StretchedImage fullShown = pipeline.RenderFull();
    pipeline.SetHideStars(true);
    EXPECT_NE(pipeline.RenderPreview(), shown);
    // The order in which the two arguments are evaluated is not fixed. The lambda sets the flag
    // back before it returns, so the left crop is rendered with hidden stars either way, and the
    // flag is still on for the full render below.
    EXPECT_NE(pipeline.RenderCrop(0, 0, 100, 100), [&] {
        pipeline.SetHideStars(false);
        PreviewImage crop = pipeline.RenderCrop(0, 0, 100, 100);
        pipeline.SetHideStars(true);
        return crop;
    }());
    EXPECT_EQ(pipeline.RenderFull(), fullShown);
}

TEST(EditPipelineRender, HiddenSkyShowsTheStarsAloneOnlyWhenThereAreStars) {
    EditPipeline pipeline(Layer(Sky(3)));
    const PreviewImage picture = pipeline.RenderPreview();
    pipeline.SetHideSky(true);
    // Without a stars layer the flag has no effect, as hiding the sky would leave nothing to show.
    // It stays set, though, and applies as soon as stars are added below.
    EXPECT_EQ(pipeline.RenderPreview(), picture);
    pipeline.SetStars(Layer(ColourStars(), true));
    const PreviewImage starsAlone = pipeline.RenderPreview();
    EXPECT_EQ(starsAlone, pipeline.RenderLayerOnly(LayerKind::Stars));
    pipeline.SetHideSky(false);
    EXPECT_NE(pipeline.RenderPreview(), starsAlone);
}

TEST(EditPipelineRender, DefaultLookPutsTheSkyNearItsBrightness) {
    EditPipeline pipeline(Layer(Sky(1)));
    LayerLook look = pipeline.Look();
    look.Brightness = 0.2;
    pipeline.SetLook(look);
    const PreviewImage preview = pipeline.RenderPreview();
    std::vector<int> grey;
    for (std::size_t i = 0; i < preview.Pixels.size(); i += 4) {
        // The first byte is enough, because a mono preview has equal colour bytes.
        grey.push_back(preview.Pixels[i]);
    }
    std::nth_element(grey.begin(), grey.begin() + grey.size() / 2, grey.end());
    // A brightness of 0.2 aims the sky at byte 51. The median is used because most pixels are sky
    // and the stars hardly move it.
    EXPECT_NEAR(grey[grey.size() / 2], 0.2 * 255, 8);
}

TEST(EditPipelineRender, DownsampledFullPictureAgreesWithThePreview) {
    // A smooth picture: bin averages and the stretch nearly commute, so the two sizes must agree.
    PlaneList planes(3, std::vector<float>(Width * Height));
    for (int row = 0; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            const double glow = 0.04 * std::exp(-(std::pow(x - 200.0, 2) + std::pow(row - 150.0, 2)) / 8000.0);
            for (int p = 0; p < 3; ++p) {
                // There is no noise here on purpose: averaging before a curved stretch differs
                // from averaging after it, and noise would make that difference large.
                planes[p][row * Width + x] = static_cast<float>(0.02 + 0.00002 * x + glow * (1 + 0.2 * p));
            }
        }
    }
    EditPipeline pipeline(Layer(std::move(planes)));
    const PreviewImage preview = pipeline.RenderPreview();
    const StretchedImage full = pipeline.RenderFull();
    ASSERT_EQ(full.Channels, 3);
    const int bin = Width / PreviewSize;
    int worst = 0;
    for (int py = 0; py < preview.Height; ++py) {
        for (int px = 0; px < preview.Width; ++px) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int dy = 0; dy < bin; ++dy) {
                    for (int dx = 0; dx < bin; ++dx) {
                        sum += full.Pixels[((py * bin + dy) * Width + px * bin + dx) * 3 + c];
                    }
                }
                // The mean of the bin's four words is scaled from 16 bits to a byte. Four words of
                // 13107 give 51.
                const double fullByte = sum / (bin * bin) / 65535.0 * 255.0;
                // The channels run the other way round in the preview, so red, c = 0, is byte 2
                // and blue, c = 2, is byte 0.
                const int previewByte = preview.Pixels[(py * preview.Width + px) * 4 + 2 - c];
                worst = std::max(worst, static_cast<int>(std::lround(std::abs(fullByte - previewByte))));
            }
        }
    }
    EXPECT_LE(worst, 3);
}

TEST(EditPipelineRender, SameResultOnOneThreadAndMany) {
    const auto render = [](int threads) {
        EditPipeline pipeline(Layer(Sky(3)));
        pipeline.SetStars(Layer(ColourStars(), true));
        LayerLook look = pipeline.Look();
        // Tone, detail and star reduction are turned on so that the parallel map code takes part
        // in the comparison, not just the stretch.
        look.Shadows = 0.5;
        look.FineDetail = 0.4;
        look.DarkStructures = 0.3;
        pipeline.SetLook(look);
        LayerLook starsLook = pipeline.StarsLook();
        starsLook.StarReduce = 0.6;
        pipeline.SetStarsLook(starsLook);
        tbb::task_arena arena(threads);
        return arena.execute([&] { return std::make_pair(pipeline.RenderPreview(), pipeline.RenderFull()); });
    };
    EXPECT_EQ(render(1), render(8));
}

// The screen renders keep their maps between renders: after any change, a render must equal a fresh pipeline's.
TEST(EditPipelineRender, ScreenRendersAfterAChangeEqualAFreshPipelines) {
    struct Case {
        const char* Name;
        std::function<void(EditPipeline&)> Change;
    };
    // These helpers turn a change of a look into a change of the pipeline. The current look is
    // copied, edited and set again, so a case alters one member and keeps the others.
    const auto sky = [](auto set) {
        return [set](EditPipeline& pipeline) {
            LayerLook look = pipeline.Look();
            set(look);
            pipeline.SetLook(look);
        };
    };
    const auto stars = [](auto set) {
        return [set](EditPipeline& pipeline) {
            LayerLook look = pipeline.StarsLook();
            set(look);
            pipeline.SetStarsLook(look);
        };
    };
    // The cases cover the kinds of input the kept maps depend on: the picture's look, the stars'
    // look, a hide flag and the pixels. A new setting that affects a map belongs here as well.
    const std::vector<Case> cases{
        {"no multiscale compression", sky([](LayerLook& look) { look.HighlightCompress = 0; })},
        {"local tone", sky([](LayerLook& look) { look.Shadows = 0.6; })},
        {"brightness (a new fit)", sky([](LayerLook& look) { look.Brightness = 0.2; })},
        {"saturation only", sky([](LayerLook& look) { look.Saturation = 1.6; })},
        {"star reduction", stars([](LayerLook& look) { look.StarReduce = 0.7; })},
        {"softer star cores", stars([](LayerLook& look) { look.CoreSoftness = 0.2; })},
        {"hidden stars", [](EditPipeline& pipeline) { pipeline.SetHideStars(true); }},
        {"pixels changed in place",
         [](EditPipeline& pipeline) {
             const std::shared_ptr<EditLayer> layer = pipeline.Layer();
             for (std::vector<float>& plane : layer->MutablePlanes()) {
                 // The change is not a plain scaling: 0.05 becomes 0.02 while 0.3 becomes 0.72, so
                 // a new fit cannot cancel it out.
                 std::ranges::transform(plane, plane.begin(), [](float v) { return v * v * 8; });
             }
             // The order matters: the full planes are written first, then the preview is binned
             // again from them, and then the pipeline is told to drop what it kept from the old
             // pixels.
             layer->Rebin(0, 0, Width, Height);
             pipeline.PixelsChanged();
         }},
    };
    const auto renders = [](EditPipeline& pipeline) {
        return std::make_pair(pipeline.RenderPreview(), pipeline.RenderCrop(100, 60, 200, 150));
    };
    // The sky with a broad glow, so that the multiscale compression has something to compress.
    const PlaneList glowing = [] {
        PlaneList planes = Sky(3);
        for (int row = 0; row < Height; ++row) {
            for (int x = 0; x < Width; ++x) {
                const double glow = 0.3 * std::exp(-(std::pow(x - 240, 2) + std::pow(row - 160, 2)) / 5000.0);
                for (std::vector<float>& plane : planes) {
                    plane[row * Width + x] += static_cast<float>(glow);
                }
            }
        }
        return planes;
    }();
    const PlaneList starPlanes = ColourStars();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        if (testing::SanitizedBuildSkips(static_cast<int>(index), 8)) {
            continue;
        }
        EditPipeline used(Layer(glowing));
        used.SetStars(Layer(starPlanes, true));
        // This first render fills the kept maps. Without it the change would have nothing stale to
        // clear and the test would prove nothing.
        const auto before = renders(used);
        c.Change(used);
        const auto after = renders(used);
        // Over the same layers (corrected once, shared), with the same looks and the same sky fit.
        EditPipeline fresh(used.Layer());
        fresh.SetStars(used.Stars());
        fresh.SetLook(used.Look());
        fresh.SetStarsLook(used.StarsLook());
        fresh.SetHideStars(used.HideStars());
        // The fit is read after the change. A fresh pipeline would sample the sky for itself and
        // could end up with a slightly different curve, which would hide or fake a fault in the
        // maps.
        fresh.SetFixedSkyFit(used.FitOf(LayerKind::Sky));
        EXPECT_EQ(after, renders(fresh)) << c.Name;
        // This makes sure the change is visible at all; otherwise stale maps would pass unnoticed.
        EXPECT_NE(after, before) << c.Name;
    }
}

TEST(EditPipelineRender, AnotherWindowIsNotDrawnWithTheLastWindowsMaps) {
    EditPipeline used(Layer(Sky(3)));
    used.SetStars(Layer(ColourStars(), true));
    used.RenderCrop(0, 0, 200, 150);
    // Both windows are 200 x 150 and just the origin differs, so maps recognised by their size
    // alone would be taken over wrongly.
    const PreviewImage moved = used.RenderCrop(150, 90, 200, 150);
    EditPipeline fresh(used.Layer());
    fresh.SetStars(used.Stars());
    fresh.SetFixedSkyFit(used.FitOf(LayerKind::Sky));
    EXPECT_EQ(moved, fresh.RenderCrop(150, 90, 200, 150));
}

TEST(EditPipelineRender, CancelledFullRenderLeavesNoResultAndUsableCaches) {
    EditPipeline pipeline(Layer(Sky(3)));
    std::stop_source stop;
    std::atomic<int> reports{0};
    // The stop is requested from inside the first progress report. Bands run at the same time, so
    // more reports may arrive before the workers notice, hence the check for at least one.
    const auto cancelAtFirstBand = [&](double) {
        ++reports;
        stop.request_stop();
    };
    EXPECT_THROW(pipeline.RenderFull(cancelAtFirstBand, stop.get_token()), RenderCancelled);
    EXPECT_GE(reports, 1);
    // The token is already stopped here, so this render has to give up as well. The empty braces
    // pass no progress function.
    EXPECT_THROW(pipeline.RenderMergedPlanes({}, stop.get_token()), RenderCancelled);

    std::mutex reported; // progress arrives on the workers
    std::vector<double> fractions;
    const StretchedImage full = pipeline.RenderFull([&](double f) {
        std::scoped_lock lock(reported);
        fractions.push_back(f);
    });
    EditPipeline fresh(Layer(Sky(3)));
    EXPECT_EQ(full, fresh.RenderFull());
    // One report comes per band of 16 rows, with a last partial band rounded up: (320 + 15) / 16 =
    // 20.
    EXPECT_EQ(fractions.size(), static_cast<std::size_t>((Height + 15) / 16));
    // The bands can finish in any order, so the largest fraction is checked and not the last one
    // to arrive.
    EXPECT_DOUBLE_EQ(*std::max_element(fractions.begin(), fractions.end()), 1.0);
}

TEST(EditPipelineRender, CropWindowsAreClampedIntoThePicture) {
    EditPipeline pipeline(Layer(Sky(3)));
    const PreviewImage whole = pipeline.RenderCrop(-50, -50, Width * 2, Height * 2);
    EXPECT_EQ(whole.Width, Width);
    EXPECT_EQ(whole.Height, Height);
    // The window would span columns 430 to 530 of a picture 480 wide. It is moved left to start at
    // 380 and keeps its size instead of being cut.
    const PreviewImage overhang = pipeline.RenderCrop(Width - 50, 0, 100, 100);
    const PreviewImage shifted = pipeline.RenderCrop(Width - 100, 0, 100, 100);
    EXPECT_EQ(overhang, shifted);
    // Band 1:1 pixels match the full render's words to a byte (the same maps, the same region rows).
    const PreviewImage top = pipeline.RenderCrop(0, 0, Width, Height);
    EXPECT_EQ(top, whole);
}

TEST(EditPipelineRender, MergedPlanesNeverHoldAnExactZero) {
    PlaneList planes = Sky(1);
    std::fill_n(planes[0].begin(), Width * 10, 0.0f); // ten stored rows without data
    EditPipeline pipeline(Layer(std::move(planes)));
    const PlaneList merged = pipeline.RenderMergedPlanes();
    ASSERT_EQ(merged.size(), 1u);
    // A stored 0 would be read as a pixel without data, so merged planes carry 0.000001 in its
    // place. The full picture below keeps a plain 0 for the same pixel.
    EXPECT_FLOAT_EQ(merged[0][0], 0.000001f);
    EXPECT_GT(*std::min_element(merged[0].begin(), merged[0].end()), 0.0f);
    // Stored bottom-up like the layer: the empty rows are the last ones of the full render.
    const StretchedImage full = pipeline.RenderFull();
    EXPECT_EQ(full.Pixels[static_cast<std::size_t>(Height - 1) * Width], 0);
}

TEST(EditPipelineRender, StarsBinnedOnAnotherGridAreViewedOnThePictures) {
    EditPipeline pipeline(Layer(Sky(3)));
    // These stars are binned to a preview 80 wide, the picture to 240. SetStars has to bring them
    // onto the picture's grid, or the two previews could not be combined pixel by pixel.
    pipeline.SetStars(std::make_shared<EditLayer>(ColourStars(), Width, Height, PreviewSize / 3, true));
    EXPECT_EQ(pipeline.Stars()->PreviewWidth(), PreviewSize);
    const PreviewImage preview = pipeline.RenderPreview();
    EXPECT_EQ(preview.Width, PreviewSize);
    EXPECT_EQ(pipeline.RenderLayerOnly(LayerKind::Stars).Width, PreviewSize);
}

TEST(EditPipelineRender, LayerOnlyWithoutStarsIsRefused) {
    EditPipeline pipeline(Layer(Sky(1)));
    EXPECT_THROW(
        {
            try {
                pipeline.RenderLayerOnly(LayerKind::Stars);
            } catch (const std::logic_error& e) {
                // The message is checked on the inside and the exception thrown again, so that
                // EXPECT_THROW can still check its type.
                EXPECT_STREQ(e.what(), "There is no stars layer.");
                throw;
            }
        },
        std::logic_error);
}

TEST(EditPipelineRender, StarsThumbnailOfACorrectedPictureLeavesItsPlanesAlone) {
    const auto picture = Layer(Sky(3));
    EditPipeline editor(picture);
    editor.FitOf(LayerKind::Sky); // neutralises the sky once, in place
    ASSERT_TRUE(picture->SkyNeutralized());
    // The copy is taken after the fit because neutralising the sky changes these planes itself.
    // From here on they must stay put, even though the thumbnail treats the picture as a stars
    // layer, whose fit would otherwise subtract a pedestal in place.
    const PlaneList before = picture->Planes();
    Stretch::Curve used;
    const PreviewImage thumbnail = EditPipeline::Thumbnail(picture, true, std::nullopt, used);
    EXPECT_EQ(picture->Planes(), before);
    EXPECT_EQ(thumbnail.Width, PreviewSize);
    EXPECT_GT(used.Maximum, 0);
}

TEST(EditPipelineRender, PictureThumbnailUsesTheGivenCurveAndHandsItBack) {
    Stretch::Curve curve{.Maximum = 0.7, .Black = 0.05, .Midtone = 0.2, .White = 1};
    Stretch::Curve used;
    // The last argument receives the curve that was used. A given curve comes back unchanged,
    // while nullopt makes the thumbnail fit its own.
    EditPipeline::Thumbnail(Layer(Sky(1)), false, curve, used);
    EXPECT_EQ(used, curve);
    Stretch::Curve fitted;
    EditPipeline::Thumbnail(Layer(Sky(1)), false, std::nullopt, fitted);
    EXPECT_NE(fitted, curve);
    EXPECT_GT(fitted.Maximum, 0);
}

} // namespace
} // namespace halvorn
