/*
 * Renders a picture and its optional stars layer in horizontal bands spread over worker threads.
 * Each render collects a view and a plan per layer, computes ratio maps for the whole region, and
 * only then lets the bands read those maps and write their own rows. The results come out as 8-bit
 * four-byte pixels for the screen, 16-bit samples or float planes. Preview and crop renders go
 * through a small store of kept maps, so a repeat with an equal key redoes only the bands. The
 * public renders take Held first and the shared routines below them rely on that.
 */
#include "edit/EditPipeline.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace halvorn {

namespace {

// Screen renders go in bands of 8 rows, so that a preview's thousand rows spread evenly over the workers;
// full-resolution renders in bands of 16. Each band's buffers stay small.
constexpr int ScreenBandRows = 8;
constexpr int FullBandRows = 16;
// The smallest value of merged planes: an exact 0 would read as "no data" where the picture had data.
constexpr float MergedFloor = 0.000001f;

// Maps of regions up to a large screen's size are kept between renders; larger ones are made for each render.
constexpr std::int64_t KeptRegionPixels = std::int64_t{3840} * 2160;

// An unset map becomes an empty span. The span only borrows the values, so the map has to outlive
// the bands that read it.
std::span<const float> SpanOf(const EditPipeline::Map& map) {
    return map ? std::span<const float>(*map) : std::span<const float>();
}

std::span<const float> SpanOf(const std::shared_ptr<const FloatBuffer>& map) {
    return map ? std::span<const float>(*map) : std::span<const float>();
}

// Moves the values into shared read-only storage, so that a kept entry and a running render can
// hold the same buffer.
std::shared_ptr<const FloatBuffer> Shared(EditPipeline::Map map) {
    return map ? std::make_shared<const FloatBuffer>(std::move(*map)) : nullptr;
}

// Rounds up, so a remainder gets a band of its own: 1001 rows in bands of 8 give 126 bands, the
// last with a single row.
int BandCount(int height, int bandRows) {
    return (height + bandRows - 1) / bandRows;
}

// The three band buffers (picture, stars, result) of a worker, kept from band to band for one render: fresh
// megabyte buffers for every band would each cost a page-fault pass.
struct BandBuffers {
    std::vector<float> Sky;
    std::vector<float> Stars;
    std::vector<float> Result;

    // A shorter last band shrinks the vectors but keeps their capacity. Old values stay in place
    // between bands, so whoever fills a buffer must write every value of it.
    void Fit(int width, int rows, bool withStars) {
        const std::size_t n = static_cast<std::size_t>(width) * rows * 3;
        Sky.resize(n);
        Stars.resize(withStars ? n : 0);
        Result.resize(n);
    }

    // Without stars this hands out the Sky buffer, so the two spans overlap; ComposeBand receives
    // a null stars view in that same case.
    std::span<float> StarsSpan() { return Stars.empty() ? std::span<float>(Sky) : std::span<float>(Stars); }
};
using WorkerBuffers = tbb::enumerable_thread_specific<BandBuffers>;

} // namespace

// Returns the kept maps when the whole key matches, otherwise makes new ones and keeps them if the
// region is small enough. Nothing is locked here: sky and stars may run at the same time because
// each has its own slots.
EditPipeline::RegionMaps EditPipeline::KeptOrMade(std::optional<RegionMaps>& kept, const MapKey& key,
                                                  const std::function<RegionMaps()>& make) {
    if (kept && kept->Key == key) {
        return *kept;
    }
    kept.reset(); // the old maps go before the new ones are made
    RegionMaps maps = make();
    // The limit is 8,294,400 pixels. A 6000 x 4000 region has 24,000,000, so its maps go back to
    // the caller only and the slot stays empty. The product is widened first so that it cannot
    // overflow an int.
    if (static_cast<std::int64_t>(key.Region.Width) * key.Region.Height <= KeptRegionPixels) {
        kept = maps;
    }
    return maps;
}

EditPipeline::RegionMaps EditPipeline::SkyMapsOf(const View& view, const Plan& plan, bool preview,
                                                 const MapRegion& region) {
    // The key has to hold whatever can change the ratio map. A new plan value that SkyRatio reads
    // must be added here too, or a stale map would be returned after an edit.
    const MapKey key{
        .LayerId = view.Layer->Id(),
        .Region = region,
        .PictureBin = view.Layer->Bin(),
        .Fit = plan.Fit,
        .Amounts = {plan.HighlightCompress, plan.Shadows, plan.Highlights, plan.DarkStructures, plan.FineDetail, 0},
        .ToneMask = plan.ToneMask};
    // Preview and crop have separate slots, so switching between them does not throw out the
    // other's map.
    return KeptOrMade(m_skyMaps[preview ? 0 : 1], key, [&] {
        Map ratio = SkyRatio(view, plan, region.X0, region.Y0, region.Width, region.Height, region.Scale);
        return RegionMaps{.Key = key, .Ratio = Shared(std::move(ratio)), .CoreTint = nullptr};
    });
}

EditPipeline::RegionMaps EditPipeline::StarsMapsOf(const View& view, Plan& plan, bool preview,
                                                   const MapRegion& region) {
    // The id is that of the stars layer while the bin comes from RenderLayer(), so a change in
    // either leads to new maps. The halo switch is stored as 1 or 0 to fit among the amounts.
    const MapKey key{
        .LayerId = view.Layer->Id(),
        .Region = region,
        .PictureBin = RenderLayer()->Bin(),
        .Fit = plan.Fit,
        .Amounts = {plan.ColorKeep, plan.CoreSoftness, plan.StarReduce, plan.StarReduceHalo ? 1.0 : 0.0, 0, 0},
        .ToneMask = nullptr};
    RegionMaps maps = KeptOrMade(m_starsMaps[preview ? 0 : 1], key, [&] {
        // Must run before plan.CoreTint is read on the next line, since the tint is taken from the
        // plan after this call.
        Map ratio = StarsRatio(view, plan, region.X0, region.Y0, region.Width, region.Height, region.Scale);
        return RegionMaps{.Key = key, .Ratio = Shared(std::move(ratio)), .CoreTint = plan.CoreTint};
    });
    // When the maps were kept, StarsRatio did not run for this plan, so the tint stored with them
    // is put back before the bands use the plan.
    plan.CoreTint = maps.CoreTint;
    return maps;
}

PreviewImage EditPipeline::RenderComposed(bool preview, int x0, int y0, int width, int height) {
    const View sky = SkyView(preview);
    // Preview and crop leave the stars out when they are hidden; RenderFullBands asks for the
    // stars view without this check.
    const std::optional<View> stars = HideStars() ? std::nullopt : StarsView(preview);
    const Plan skyPlan = PlanOf(LayerKind::Sky);
    std::optional<Plan> starsPlan;
    if (stars) {
        starsPlan = PlanOf(LayerKind::Stars);
    }
    const int scale = preview ? 1 : sky.Layer->Bin();
    // The two layers' maps are made side by side: each is a chain of short parallel passes that leave workers
    // idle at their ends.
    const MapRegion region{.X0 = x0, .Y0 = y0, .Width = width, .Height = height, .Scale = scale};
    RegionMaps skyMaps;
    RegionMaps starsMaps;
    // The two tasks write to different variables and different slots, and only the second touches
    // starsPlan. Both have finished when the call returns, so the maps and the tint are ready for
    // the bands.
    tbb::parallel_invoke([&] { skyMaps = SkyMapsOf(sky, skyPlan, preview, region); },
                         [&] {
                             if (stars) {
                                 starsMaps = StarsMapsOf(*stars, *starsPlan, preview, region);
                             }
                         });
    // These spans borrow from skyMaps and starsMaps, which must stay alive until the band loop
    // ends.
    const std::span<const float> skyRatio = SpanOf(skyMaps.Ratio);
    const std::span<const float> starsRatio = SpanOf(starsMaps.Ratio);

    PreviewImage image{.Pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4),
                       .Width = width,
                       .Height = height};
    WorkerBuffers workers;
    tbb::parallel_for(0, BandCount(height, ScreenBandRows), [&](int band) {
        const int first = band * ScreenBandRows;
        const int rows = std::min(ScreenBandRows, height - first);
        BandBuffers& buffers = workers.local();
        buffers.Fit(width, rows, stars.has_value());
        // The offset counts pixels within the region, as the maps do, while the row given to
        // ComposeBand counts within the picture. For a crop at y0 = 500 and width 800, band 2
        // starts at picture row 516, map offset 12,800 and output byte 51,200.
        const std::int64_t offset = static_cast<std::int64_t>(first) * width;
        ComposeBand(sky, skyPlan, stars ? &*stars : nullptr, starsPlan ? &*starsPlan : nullptr, x0, y0 + first, width,
                    rows, buffers.Sky, buffers.StarsSpan(), buffers.Result, skyRatio, offset, starsRatio);
        // Bands cover separate byte ranges of the image, so they can write without a lock.
        ToBgra(buffers.Result, image.Pixels, offset * 4, rows * width);
    });
    return image;
}

PreviewImage EditPipeline::RenderPreview() {
    const Held held(*this);
    const std::shared_ptr<EditLayer> layer = RenderLayer();
    return RenderComposed(true, 0, 0, layer->PreviewWidth(), layer->PreviewHeight());
}

PreviewImage EditPipeline::RenderCrop(int x, int y, int width, int height) {
    const Held held(*this);
    const std::shared_ptr<EditLayer> layer = RenderLayer();
    // The size is limited before the origin, because the origin's upper bound depends on it. In a
    // layer 6000 wide, x = 5800 with width 400 becomes x0 = 5600, so the crop keeps its size and
    // shifts inward.
    const int w = std::clamp(width, 1, layer->Width());
    const int h = std::clamp(height, 1, layer->Height());
    const int x0 = std::clamp(x, 0, layer->Width() - w);
    const int y0 = std::clamp(y, 0, layer->Height() - h);
    return RenderComposed(false, x0, y0, w, h);
}

// Calls write once per finished band, from worker threads, at the same time and in no fixed order.
// Its span holds three floats per pixel and is reused for later bands, so the callback must copy
// what it needs and touch only its own rows.
void EditPipeline::RenderFullBands(const Progress& progress, const std::stop_token& stop,
                                   const std::function<void(int, int, std::span<const float>)>& write) {
    const auto stopIfAsked = [&] {
        if (stop.stop_requested()) {
            throw RenderCancelled();
        }
    };
    stopIfAsked();
    const View sky = SkyView(false);
    const std::optional<View> stars = StarsView(false);
    const Plan skyPlan = PlanOf(LayerKind::Sky);
    std::optional<Plan> starsPlan;
    if (stars) {
        starsPlan = PlanOf(LayerKind::Stars);
    }
    const int width = sky.Width;
    const int height = sky.Height;
    const int scale = sky.Layer->Bin();
    Map skyRatio;
    Map starsRatio;
    // These maps cover the whole picture and bypass the kept slots, so they are freed when the
    // render ends.
    tbb::parallel_invoke([&] { skyRatio = SkyRatio(sky, skyPlan, 0, 0, width, height, scale); },
                         [&] {
                             if (stars) {
                                 starsRatio = StarsRatio(*stars, *starsPlan, 0, 0, width, height, scale);
                             }
                         });
    // The map passes do not receive the stop token, so a stop requested during them takes effect
    // here.
    stopIfAsked();

    const int bands = BandCount(height, FullBandRows);
    std::atomic<int> done{0};
    std::atomic<bool> skipped{false};
    WorkerBuffers workers;
    tbb::parallel_for(0, bands, [&](int band) {
        // Remaining bands return at once and the exception is thrown after the loop. A stop that
        // arrives when the last band is already under way leaves skipped false, and the complete
        // picture is delivered.
        if (stop.stop_requested()) {
            skipped = true;
            return;
        }
        const int first = band * FullBandRows;
        const int rows = std::min(FullBandRows, height - first);
        BandBuffers& buffers = workers.local();
        buffers.Fit(width, rows, stars.has_value());
        ComposeBand(sky, skyPlan, stars ? &*stars : nullptr, starsPlan ? &*starsPlan : nullptr, 0, first, width, rows,
                    buffers.Sky, buffers.StarsSpan(), buffers.Result, SpanOf(skyRatio),
                    static_cast<std::int64_t>(first) * width, SpanOf(starsRatio));
        write(first, rows, buffers.Result);
        // The atomic count gives each band its own number, but the reports may overtake each
        // other: with 250 bands, 0.052 can arrive before 0.048.
        const int finished = ++done;
        if (progress) {
            progress(static_cast<double>(finished) / bands);
        }
    });
    if (skipped) {
        throw RenderCancelled();
    }
}

StretchedImage EditPipeline::RenderFull(const Progress& progress, std::stop_token stop) {
    const Held held(*this);
    const std::shared_ptr<EditLayer> layer = RenderLayer();
    const int width = layer->Width();
    const int channels = RenderChannels();
    // Every band writes its rows; a render stopped part of the way returns nothing, so the samples start unset.
    StretchedImage image{.Pixels =
                             StretchedImage::Samples(static_cast<std::size_t>(width) * layer->Height() * channels),
                         .Width = width,
                         .Height = layer->Height(),
                         .Channels = channels};
    // A cancelled render leaves through the exception, so the partly filled image never reaches
    // the caller.
    RenderFullBands(progress, stop, [&](int first, int rows, std::span<const float> rgb) {
        std::uint16_t* out = image.Pixels.data() + static_cast<std::size_t>(first) * width * channels;
        const std::size_t pixels = static_cast<std::size_t>(rows) * width;
        for (std::size_t i = 0; i < pixels; ++i) {
            if (channels == 3) {
                out[3 * i] = Word(rgb[3 * i]);
                out[3 * i + 1] = Word(rgb[3 * i + 1]);
                out[3 * i + 2] = Word(rgb[3 * i + 2]);
            } else {
                // With a single channel, the first of the three floats stands for the pixel.
                out[i] = Word(rgb[3 * i]);
            }
        }
    });
    return image;
}

EditLayer::PlaneList EditPipeline::RenderMergedPlanes(const Progress& progress, std::stop_token stop) {
    const Held held(*this);
    const std::shared_ptr<EditLayer> layer = RenderLayer();
    const int width = layer->Width();
    const int height = layer->Height();
    const int channels = RenderChannels();
    EditLayer::PlaneList planes(channels, std::vector<float>(static_cast<std::size_t>(width) * height));
    RenderFullBands(progress, stop, [&](int first, int rows, std::span<const float> rgb) {
        for (int r = 0; r < rows; ++r) {
            // Planes are stored bottom row first: with a height of 4000, picture row 0 goes to
            // stored row 3999.
            const std::size_t stored = static_cast<std::size_t>(height - 1 - (first + r)) * width;
            const float* in = rgb.data() + static_cast<std::size_t>(r) * width * 3;
            for (int x = 0; x < width; ++x) {
                for (int p = 0; p < channels; ++p) {
                    const float v = in[3 * x + p];
                    // Limits values to the range from MergedFloor to 1, so 0 becomes 0.000001 and
                    // 1.3 becomes 1. The comparison is also false for NaN, which therefore ends up
                    // as the floor.
                    planes[p][stored + x] = v > MergedFloor ? std::min(v, 1.0f) : MergedFloor;
                }
            }
        }
    });
    return planes;
}

// Renders one layer at preview size without composing it with the other. Asking for stars when
// there is no stars view throws.
PreviewImage EditPipeline::RenderLayerOnly(LayerKind kind) {
    const Held held(*this);
    const bool sky = kind == LayerKind::Sky;
    std::optional<View> view = sky ? std::optional<View>(SkyView(true)) : StarsView(true);
    if (!view) {
        throw std::logic_error("There is no stars layer.");
    }
    Plan plan = PlanOf(sky ? LayerKind::Sky : LayerKind::Stars);
    const int width = view->Width;
    const int height = view->Height;
    // The map comes before the bands because StarsRatio may also complete the plan they read,
    // which is why plan is not const.
    const Map ratio =
        sky ? SkyRatio(*view, plan, 0, 0, width, height, 1) : StarsRatio(*view, plan, 0, 0, width, height, 1);
    PreviewImage image{.Pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4),
                       .Width = width,
                       .Height = height};
    WorkerBuffers workers;
    tbb::parallel_for(0, BandCount(height, ScreenBandRows), [&](int band) {
        const int first = band * ScreenBandRows;
        const int rows = std::min(ScreenBandRows, height - first);
        BandBuffers& buffers = workers.local();
        buffers.Fit(width, rows, false);
        const std::int64_t offset = static_cast<std::int64_t>(first) * width;
        RenderBand(*view, plan, 0, first, width, rows, buffers.Result, SpanOf(ratio), offset);
        ToBgra(buffers.Result, image.Pixels, offset * 4, rows * width);
    });
    return image;
}

// Uses a temporary pipeline in which the same layer is both picture and stars, so no other
// pipeline's settings or kept maps are touched.
PreviewImage EditPipeline::Thumbnail(std::shared_ptr<EditLayer> layer, const LayerLook& look) {
    EditPipeline pipeline(layer);
    pipeline.SetFitFullResolution(true);
    pipeline.SetStarsLook(look);
    pipeline.SetStars(layer);
    return pipeline.RenderLayerOnly(LayerKind::Stars);
}

// Renders with a fixed look and reports the fit through used. The given curve applies only to the
// sky case; with asStars it is ignored.
PreviewImage EditPipeline::Thumbnail(std::shared_ptr<EditLayer> layer, bool asStars,
                                     const std::optional<Stretch::Curve>& curve, Stretch::Curve& used) {
    EditPipeline pipeline(layer);
    pipeline.SetFitFullResolution(true);
    LayerLook look = LayerLook::Default(LayerKind::Sky);
    look.Mode = StretchMode::Mtf;
    look.Brightness = 0.16;
    look.HighlightCompress = 0;
    look.ColorKeep = 0.35;
    look.Saturation = 1.05;
    pipeline.SetLook(look);
    const LayerKind kind = asStars ? LayerKind::Stars : LayerKind::Sky;
    if (asStars) {
        pipeline.SetStars(layer);
    } else {
        pipeline.SetFixedSkyFit(curve);
    }
    PreviewImage image = pipeline.RenderLayerOnly(kind);
    // RenderLayerOnly released its own Held on return, so it is taken again to read the fit.
    const Held held(pipeline);
    used = pipeline.FitOf(kind);
    return image;
}

} // namespace halvorn
