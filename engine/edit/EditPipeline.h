#pragma once

#include "display/Stretch.h"
#include "display/StretchedImage.h"
#include "edit/EditLayer.h"
#include "edit/LayerLook.h"
#include "edit/RenderPlan.h"
#include "pictures/FloatBuffer.h"
#include "pictures/PreviewImage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvorn {

// A full render was stopped by its caller; it returns no result.
class RenderCancelled : public std::runtime_error {
public:
    RenderCancelled() : std::runtime_error("The render was cancelled.") {}
};

// The picture editor's render engine: a picture layer and an optional stars layer, a look for each, the stretch
// fits made from them (cached per layer and fit key) and the sky baseline that keeps the stretch steady while the
// picture is edited. One lock serialises the sets, the fits and the renders; looks and flags are read and written
// whole under a lock of their own, so a render sees the values current at its start.
class EditPipeline {
public:
    // What one render reads of a layer: its full planes (rows bottom-up) or its preview planes (rows top-down).
    // The view keeps its layer alive, so a concurrent Set never frees planes a reader still uses.
    struct View {
        std::shared_ptr<const EditLayer> Layer;
        const EditLayer::PlaneList* Planes = nullptr;
        int Width = 0;
        int Height = 0;
        bool BottomUp = false;
    };

    using Plan = RenderPlan;
    // A ratio map or core tint: one (three) floats per output pixel of a render region, rows top-down; none when
    // the step it feeds is off.
    using Map = std::optional<FloatBuffer>;
    // Fraction 0..1 of a full render done; called on worker threads, in completion order.
    using Progress = std::function<void(double)>;

    // Throws std::invalid_argument for no layer.
    explicit EditPipeline(std::shared_ptr<EditLayer> layer);

    // The larger plane count of the two layers: a mono picture with colour stars renders in colour.
    int Channels() const;

    // Forgets the kept sky sample, floor and noise (the reference noise stays); the next sky fit takes new ones.
    void ResetSkyBaseline();

    // Sets or (with none) removes the stars layer. A layer that is not a stars layer, or one binned on another
    // preview grid, is viewed as a stars layer on the picture's preview grid. Throws std::invalid_argument for a layer
    // of another size, changing nothing.
    void SetStars(std::shared_ptr<EditLayer> layer);

    // Replaces both layers, as an edit that made a new picture does: a new picture layer without a sky baseline
    // keeps the current one's baseline and correction flag while a baseline is kept. Throws std::invalid_argument
    // for no layer or a stars layer of another size, changing nothing. Never waits for a render: Layer() and
    // Stars() give the new layers at once; a render running meanwhile ends on the layers it started with, and the
    // next holder of the lock takes the new ones (their baseline and the caches' reset come then).
    void Set(std::shared_ptr<EditLayer> layer, std::shared_ptr<EditLayer> stars);

    // The caller changed the picture layer's pixels in place: the tone mask is made again, the fits stay.
    void PixelsChanged();

    // Runs work that changes a layer's pixels in place under the lock every set and render takes, so that it never
    // overlaps a render reading the same layer.
    template <typename Work> decltype(auto) WithLock(Work&& work) {
        const Held held(*this);
        return std::forward<Work>(work)();
    }
    // As WithLock, but only when the lock is free at once: false, the work not run, while a render holds it.
    template <typename Work> bool TryWithLock(Work&& work) {
        const Held held(*this, std::try_to_lock);
        if (!held.Owns()) {
            return false;
        }
        std::forward<Work>(work)();
        return true;
    }

    View SkyView(bool preview) const;
    std::optional<View> StarsView(bool preview) const;

    // The stored values of one pixel (x, y counted from the top-left), one per plane; none outside the layer or
    // without a stars layer.
    std::optional<std::vector<float>> LinearAt(LayerKind kind, int x, int y) const;

    // Display value 0..1 (NaN as 0) to a byte or a 16-bit word, rounded half to even. Inline: the renders convert
    // every sample.
    static std::uint8_t Byte(float value) { return static_cast<std::uint8_t>(RoundHalfEven(Unit(value) * 255.0f)); }
    static std::uint16_t Word(float value) { return static_cast<std::uint16_t>(RoundHalfEven(Unit(value) * 65535.0f)); }
    // count interleaved red, green, blue pixels to blue, green, red, alpha bytes from offset. Throws
    // std::invalid_argument when either array is too short.
    static void ToBgra(std::span<const float> rgb, std::span<std::uint8_t> bgra, std::int64_t offset, int count);

    std::shared_ptr<EditLayer> Layer() const;
    std::shared_ptr<EditLayer> Stars() const;

    LayerLook Look() const;
    void SetLook(LayerLook look);
    LayerLook StarsLook() const;
    void SetStarsLook(LayerLook look);
    std::optional<Stretch::Curve> FixedSkyFit() const;
    void SetFixedSkyFit(std::optional<Stretch::Curve> fit);
    bool HideStars() const { return m_hideStars; }
    void SetHideStars(bool hide) { m_hideStars = hide; }
    bool HideSky() const { return m_hideSky; }
    void SetHideSky(bool hide) { m_hideSky = hide; }
    bool FitFullResolution() const { return m_fitFullResolution; }
    void SetFitFullResolution(bool full) { m_fitFullResolution = full; }
    bool NeutralizeSky() const { return m_neutralizeSky; }
    void SetNeutralizeSky(bool neutralize) { m_neutralizeSky = neutralize; }

    // The sky baseline, as the fits keep it.
    struct SkyBaselineState {
        std::shared_ptr<const std::vector<float>> Sample; // the kept luminance sample, or none
        double SkyNoiseReference = 0;                     // reference sky noise, NaN until known
        double SkyNoiseReferencePeak = 0;                 // white peak that goes with it
        double NoiseFactor = 1;                           // noise scale applied to later fits
        double SkyMed = 0;                                // sky floor kept with the sample
        double SkySig = 0;                                // sky noise kept with the sample
        double ChannelScale = 1;                          // channel scale kept with the sample
    };
    SkyBaselineState SkyBaseline() const;
    void SetSkyNoiseReference(double noise, double peak);

    // Which way the last sky fit with the baseline went.
    enum class BaselineCase {
        None,          // no sky fit with the baseline yet (or a fixed or pre-stretched fit)
        LayerBaseline, // the layer carried its own baseline
        Reused,        // the pipeline's kept sample, floor and noise were reused
        NoiseLifted,   // a new sample, its noise lifted to the reference noise
        NewReference,  // a new sample and a new reference noise
    };
    // What the fits changed or chose, for the record: the sky neutralisation's red and blue shifts (data units,
    // subtracted), the star pedestals removed per plane, and the last baseline case.
    struct FitNotes {
        std::optional<std::array<double, 2>> SkyShift;
        std::vector<double> Pedestals;
        BaselineCase Baseline = BaselineCase::None;
    };
    FitNotes Notes() const;

    // The fit of a layer for its current look: the fixed sky fit when one is set, else from the cache, else made
    // and cached per (kind, layer, fit key). Throws std::invalid_argument for Stars without a stars layer.
    Stretch::Curve FitOf(LayerKind kind);
    // The red, green and blue sky fits of a colour picture layer (after its sky fit), cached per layer and fit key.
    // Throws std::invalid_argument for a mono picture layer.
    std::array<Stretch::Curve, 3> ChannelFitsOf(const LayerLook& look);

    // The sky fit of a layer: a fixed curve for a pre-stretched look; otherwise the sky colour of a colour picture
    // layer is neutralised once, and with useBaseline the pipeline's sky baseline keeps the stretch steady across
    // the layers an edit makes.
    Stretch::Curve FitSky(EditLayer& layer, const LayerLook& look, bool useBaseline);
    // The star fit of a stars layer: black just above the residual background, white at the brightest cores, the
    // typical star signal carried to a level set by the look's brightness. Removes a colour layer's residual
    // pedestals once first.
    Stretch::Curve FitStars(EditLayer& stars, const LayerLook& look);

    // The larger of the layer's peak and the stars layer's.
    double WhitePeak(const EditLayer& layer) const;

    struct FloorAndNoise {
        double Floor = 0;
        double Noise = 0;
    };
    // The layer's peak, then up to about 250,000 positive luminances of its full or preview planes.
    static std::vector<float> LuminanceSample(const EditLayer& layer, bool full);
    // The sky floor and noise of the darkest parts of the picture; NaN twice when too little sky is seen.
    static FloorAndNoise DarkSkyFloorAndNoise(const EditLayer& layer, bool full);
    // How much noisier the noisiest colour channel is than the luminance, 1..1.45.
    static double NoisiestChannelScale(const EditLayer& layer, bool full);
    // The MAD sigma of the values; 0 below 16 values.
    static double RobustSigma(std::vector<float> values);
    // Shifts the red and blue sky onto green in place, once per set of planes. The shifts made, or none.
    static std::optional<std::array<double, 2>> NeutralizeSkyPlanes(EditLayer& layer);
    // Sky of red, green and blue, their sigmas, and the sigma of the per-pixel maximum, from the darkest cells.
    static std::array<double, 7> JointSky(std::span<const float> red, std::span<const float> green,
                                          std::span<const float> blue, int width, int height);
    // Median and sigma after iterative clipping; (0, 0) when empty.
    static std::pair<double, double> ClippedSky(std::vector<float> values);
    // Median (upper middle) and MAD sigma; (0, 0) when empty.
    static std::pair<double, double> MedianAndMad(std::span<const float> values);

    // Removes the faint per-plane background a star-removal tool leaves, in place, once per set of planes. The
    // pedestal taken off each plane (0 for a plane left alone), or none when the planes were corrected before.
    static std::optional<std::vector<double>> NeutralizeStarsResidualPedestals(EditLayer& stars);
    // Floor and noise of the darkest cells of a stars layer; (0, 0) when no cell qualifies.
    static FloorAndNoise DarkStarsResidualFloor(const EditLayer& stars);
    // The beta for which asinh(beta x) / asinh(beta) carries x to t (0.5 when x >= t).
    static double SolveStarsHyperbolicBeta(double x, double t);

    // Renders (each holds the pipeline's lock for its whole run; only the caches outlive a call).
    //
    // The whole picture at preview size to display pixels; the stars are left out when HideStars is set.
    PreviewImage RenderPreview();
    // A window of the full-resolution picture (x, y the top-left corner, from the top), clamped into the picture
    // and shifted to fit; the stars are left out when HideStars is set.
    PreviewImage RenderCrop(int x, int y, int width, int height);
    // The whole picture at full size as 16-bit words, one or three a pixel (Channels), stars always included.
    // A stop request ends it with RenderCancelled and no result; the caches stay valid.
    StretchedImage RenderFull(const Progress& progress = {}, std::stop_token stop = {});
    // As RenderFull, as float planes of 0.000001..1 stored bottom-up (never an exact 0, so a merged layer keeps
    // its data where the picture had data).
    EditLayer::PlaneList RenderMergedPlanes(const Progress& progress = {}, std::stop_token stop = {});
    // One layer alone at preview size, without blending. Throws std::logic_error "There is no stars layer." for
    // Stars without a stars layer.
    PreviewImage RenderLayerOnly(LayerKind kind);

    // A layer's thumbnail through a look, rendered as a stars layer from its full-resolution fit.
    static PreviewImage Thumbnail(std::shared_ptr<EditLayer> layer, const LayerLook& look);
    // A step picture of a layer with the workflow's fixed look: as stars (default stars look) or as the picture
    // with the given curve (fitted when none). used receives the curve the render used, so that the next step
    // picture can be stretched the same way.
    static PreviewImage Thumbnail(std::shared_ptr<EditLayer> layer, bool asStars,
                                  const std::optional<Stretch::Curve>& curve, Stretch::Curve& used);

    // The plan of a layer for the current look, with its per-channel fits, star amounts and tone mask.
    Plan PlanOf(LayerKind kind);

    // Renders height rows of width pixels from view column x0, view row y0 (from the top) into output (three
    // floats a pixel), multiplying in ratio (may be empty) at ratioOffset + row x width + column.
    static void RenderBand(const View& view, const Plan& plan, int x0, int y0, int width, int height,
                           std::span<float> output, std::span<const float> ratio, std::int64_t ratioOffset);
    // The picture and stars layers of one band, screen-blended by the stars look's opacity (the picture blacked
    // out under HideSky when stars are shown). starsView and starsPlan may be null; starsBuffer may be skyBuffer
    // then.
    void ComposeBand(const View& skyView, const Plan& skyPlan, const View* starsView, const Plan* starsPlan, int x0,
                     int y0, int width, int height, std::span<float> skyBuffer, std::span<float> starsBuffer,
                     std::span<float> output, std::span<const float> skyRatio, std::int64_t ratioOffset,
                     std::span<const float> starsRatio) const;

    // Maps of a render region (x0, y0, width, height of a view; rows top-down). scale is 1 at preview size and
    // the picture's bin at full resolution, so that radii cover the same sky at both.
    //
    // One B3-spline smoothing pass with holes of the given step; edges repeat.
    static std::vector<float> AtrousSmooth(std::span<const float> plane, int width, int height, int step);
    // The minimum of each pixel and its four edge neighbours (and, when square, its four diagonal ones).
    static std::vector<float> MinFilter(std::span<const float> plane, int width, int height, bool square);
    // The display level of each pixel's linear luminance through the plan's fit.
    static FloatBuffer StretchedLuminance(const View& view, const Plan& plan, int x0, int y0, int width, int height);
    // The picture layer's tone mask at preview size, cached per fit key.
    std::shared_ptr<const FloatBuffer> ToneMaskOf(const Plan& plan, const LayerLook& look);
    static Map ComputeToneRatio(const View& view, const Plan& plan, int x0, int y0, int width, int height, int scale);
    static Map ComputeMultiscaleRatio(const View& view, const Plan& plan, int x0, int y0, int width, int height,
                                      int scale);
    // The picture layer's ratio: local tone times multiscale compression.
    static Map SkyRatio(const View& view, const Plan& plan, int x0, int y0, int width, int height, int scale);
    // The stars' core tint, a red, a green and a blue plane one after another: the colour of a star's body spread
    // into its core.
    static FloatBuffer CoreTintOf(const View& view, const Plan& plan, int x0, int y0, int width, int height, int scale);
    // Sets the plan's core tint and returns the star reduction ratio.
    Map StarsRatio(const View& view, Plan& plan, int x0, int y0, int width, int height, int scale) const;

private:
    static float Unit(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }
    // A value of 0..2^22 rounded to the nearest whole number, half to even: adding 2^23 leaves no fraction bits, so
    // the addition rounds as the processor does by default, without a call into the maths library.
    static float RoundHalfEven(float value) {
        constexpr float Shift = 8388608.0f;
        return (value + Shift) - Shift;
    }

    struct FitCacheKey {
        LayerKind Kind;
        std::uint64_t LayerId;
        LayerFitKey Key;
        bool operator==(const FitCacheKey&) const = default;
    };
    struct ChannelCacheKey {
        std::uint64_t LayerId;
        LayerFitKey Key;
        bool operator==(const ChannelCacheKey&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const FitCacheKey& key) const;
        std::size_t operator()(const ChannelCacheKey& key) const;
        std::size_t operator()(const LayerFitKey& key) const { return key.Hash(); }
    };

    // Re-bins the previews of the pipeline's other layers that share the corrected layer's planes.
    void RefreshSharers(const EditLayer& corrected);

    static std::shared_ptr<EditLayer> AsStars(std::shared_ptr<EditLayer> stars, const EditLayer& picture);
    void ClearCaches();

    // The table of a fit: a kept one, else made and kept (the last few, so each render does not tabulate again).
    std::shared_ptr<const StretchTable> TableOf(const Stretch::Curve& fit);

    // A region of a render's view (x0, y0 its top-left corner, rows from the top) and its scale.
    struct MapRegion {
        int X0 = 0;
        int Y0 = 0;
        int Width = 0;
        int Height = 0;
        int Scale = 0;
        bool operator==(const MapRegion&) const = default;
    };
    // What a layer's ratio map and core tint for one region are made of: the layer, the region, the picture's bin,
    // the fit, the plan's amounts that shape them and the tone mask.
    struct MapKey {
        std::uint64_t LayerId = 0;
        MapRegion Region;
        int PictureBin = 0;
        Stretch::Curve Fit;
        std::array<double, 6> Amounts{};
        std::shared_ptr<const FloatBuffer> ToneMask;
        bool operator==(const MapKey&) const = default;
    };
    struct RegionMaps {
        MapKey Key;
        std::shared_ptr<const FloatBuffer> Ratio; // none when the steps it feeds are off
        std::shared_ptr<const FloatBuffer> CoreTint;
    };
    // The kept maps when their key holds, else made (and kept when the region is at most screen-sized).
    static RegionMaps KeptOrMade(std::optional<RegionMaps>& kept, const MapKey& key,
                                 const std::function<RegionMaps()>& make);
    // A layer's maps for a screen render's region (the preview, or a window at full resolution).
    RegionMaps SkyMapsOf(const View& view, const Plan& plan, bool preview, const MapRegion& region);
    RegionMaps StarsMapsOf(const View& view, Plan& plan, bool preview, const MapRegion& region);

    // The full-size renders' shared loop: each band's result handed to write(firstRow, rows, rgb).
    void RenderFullBands(const Progress& progress, const std::stop_token& stop,
                         const std::function<void(int, int, std::span<const float>)>& write);
    // The composed render of a region into display bytes.
    PreviewImage RenderComposed(bool preview, int x0, int y0, int width, int height);

    // The lock every fit, render and change of the layers' pixels takes, with the sets that came while it was held
    // applied first by its outermost holder.
    class Held {
    public:
        explicit Held(EditPipeline& pipeline) : m_pipeline(pipeline), m_lock(pipeline.m_lock) { Enter(); }
        Held(EditPipeline& pipeline, std::try_to_lock_t)
            : m_pipeline(pipeline), m_lock(pipeline.m_lock, std::try_to_lock) {
            if (m_lock.owns_lock()) {
                Enter();
            }
        }
        ~Held() {
            if (m_lock.owns_lock()) {
                --m_pipeline.m_lockDepth;
            }
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        bool Owns() const { return m_lock.owns_lock(); }

    private:
        void Enter() {
            if (m_pipeline.m_lockDepth++ == 0) {
                m_pipeline.ApplyPendingSets();
            }
        }
        EditPipeline& m_pipeline;
        std::unique_lock<std::recursive_mutex> m_lock;
    };
    // A Set that came while the lock was held: the layers as Layer() and Stars() give them, and whether the look
    // was pre-stretched then.
    struct PendingSet {
        std::shared_ptr<EditLayer> Layer;
        std::shared_ptr<EditLayer> Stars;
        bool PreStretched = false;
    };
    // Applies the pending sets in order; the lock is held.
    void ApplyPendingSets();
    // The layers the fits and renders work on (the lock is held): the last set applied.
    std::shared_ptr<EditLayer> RenderLayer() const;
    std::shared_ptr<EditLayer> RenderStars() const;
    int RenderChannels() const;

    // Serialises the applied sets, fits and renders; re-entrant because renders call the fits while holding it.
    mutable std::recursive_mutex m_lock;
    // How deep the lock is held (by its one holder); changed only while holding it.
    int m_lockDepth = 0;
    // Guards the layer pointers and looks for the readers that do not take m_lock.
    mutable std::mutex m_settingsLock;

    std::shared_ptr<EditLayer> m_layer;
    std::shared_ptr<EditLayer> m_stars;
    // Sets not applied yet, oldest first; guarded by m_settingsLock.
    std::vector<PendingSet> m_pending;
    LayerLook m_look;
    LayerLook m_starsLook;
    std::optional<Stretch::Curve> m_fixedSkyFit;

    std::unordered_map<FitCacheKey, Stretch::Curve, KeyHash> m_fitCache;
    std::unordered_map<ChannelCacheKey, std::array<Stretch::Curve, 3>, KeyHash> m_channelFitCache;
    // The picture layer's tone mask per fit key (at most one entry), made by the renders.
    std::unordered_map<LayerFitKey, std::shared_ptr<const FloatBuffer>, KeyHash> m_toneMaskCache;
    // The last screen render's maps per layer, [0] for the preview and [1] for a full-resolution window: a change of
    // colour, curves or blend renders again without making them again.
    std::array<std::optional<RegionMaps>, 2> m_skyMaps;
    std::array<std::optional<RegionMaps>, 2> m_starsMaps;
    // The tables of the latest fits rendered, newest last.
    std::vector<std::shared_ptr<const StretchTable>> m_tables;

    SkyBaselineState m_baseline;
    FitNotes m_notes;

    std::atomic<bool> m_hideStars{false};
    std::atomic<bool> m_hideSky{false};
    std::atomic<bool> m_fitFullResolution{false};
    std::atomic<bool> m_neutralizeSky{true};
};

} // namespace halvorn
