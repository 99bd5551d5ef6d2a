#pragma once

#include "display/Stretch.h"
#include "edit/EditLayer.h"
#include "edit/LayerLook.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvorn {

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

    // Throws std::invalid_argument for no layer.
    explicit EditPipeline(std::shared_ptr<EditLayer> layer);

    // The larger plane count of the two layers: a mono picture with colour stars renders in colour.
    int Channels() const;

    // Forgets the kept sky sample, floor and noise (the reference noise stays); the next sky fit takes new ones.
    void ResetSkyBaseline();

    // Sets or (with none) removes the stars layer. A layer that is not a stars layer is viewed as one on the
    // picture's preview grid. Throws std::invalid_argument for a layer of another size, changing nothing.
    void SetStars(std::shared_ptr<EditLayer> layer);

    // Replaces both layers, as an edit that made a new picture does: a new picture layer without a sky baseline
    // keeps the current one's baseline and correction flag while a baseline is kept. Throws std::invalid_argument
    // for no layer or a stars layer of another size, changing nothing.
    void Set(std::shared_ptr<EditLayer> layer, std::shared_ptr<EditLayer> stars);

    // The caller changed the picture layer's pixels in place: the tone mask is made again, the fits stay.
    void PixelsChanged();

    View SkyView(bool preview) const;
    std::optional<View> StarsView(bool preview) const;

    // The stored values of one pixel (x, y counted from the top-left), one per plane; none outside the layer or
    // without a stars layer.
    std::optional<std::vector<float>> LinearAt(LayerKind kind, int x, int y) const;

    // Display value 0..1 (NaN as 0) to a byte or a 16-bit word, rounded half to even.
    static std::uint8_t Byte(float value);
    static std::uint16_t Word(float value);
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

private:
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

    // Serialises sets, fits and renders; re-entrant because renders call the fits while holding it.
    mutable std::recursive_mutex m_lock;
    // Guards the layer pointers and looks for the readers that do not take m_lock.
    mutable std::mutex m_settingsLock;

    std::shared_ptr<EditLayer> m_layer;
    std::shared_ptr<EditLayer> m_stars;
    LayerLook m_look;
    LayerLook m_starsLook;
    std::optional<Stretch::Curve> m_fixedSkyFit;

    std::unordered_map<FitCacheKey, Stretch::Curve, KeyHash> m_fitCache;
    std::unordered_map<ChannelCacheKey, std::array<Stretch::Curve, 3>, KeyHash> m_channelFitCache;
    // The picture layer's tone mask per fit key (at most one entry), made by the renders.
    std::unordered_map<LayerFitKey, std::shared_ptr<const std::vector<float>>, KeyHash> m_toneMaskCache;

    SkyBaselineState m_baseline;
    FitNotes m_notes;

    std::atomic<bool> m_hideStars{false};
    std::atomic<bool> m_hideSky{false};
    std::atomic<bool> m_fitFullResolution{false};
    std::atomic<bool> m_neutralizeSky{true};
};

} // namespace halvorn
