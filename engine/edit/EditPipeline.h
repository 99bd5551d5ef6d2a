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

    std::atomic<bool> m_hideStars{false};
    std::atomic<bool> m_hideSky{false};
    std::atomic<bool> m_fitFullResolution{false};
    std::atomic<bool> m_neutralizeSky{true};
};

} // namespace halvorn
