/*
 * Keeps the state the renders draw on: the picture and stars layers, their looks, the sky baseline
 * and the caches made from them. Two locks divide the work: m_lock, mostly taken through Held,
 * covers the applied layers, the baseline and the caches, while m_settingsLock is held just long
 * enough to copy or swap pointers and looks. Set queues a pair of layers without waiting, and the
 * outermost holder of m_lock moves it into m_layer and m_stars before doing its own work. Layer()
 * and Stars() therefore answer with the newest queued pair, RenderLayer() and RenderStars() with
 * the applied one. Where both locks are needed, m_lock comes first.
 */
#include "edit/EditPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvorn {

namespace {

// Stands for "not known yet" in the baseline. It compares unequal even to itself, so test for it
// with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Compares full-resolution sizes only; a differing preview grid is no error, since AsStars re-bins
// it.
void CheckStarsSize(const EditLayer& stars, const EditLayer& picture) {
    if (stars.Width() != picture.Width() || stars.Height() != picture.Height()) {
        throw std::invalid_argument("The stars layer is not the picture's size.");
    }
}

} // namespace

// Equal keys must hash alike, so mix in only fields that the key's operator== compares.
std::size_t EditPipeline::KeyHash::operator()(const FitCacheKey& key) const {
    return (key.Key.Hash() * 31 + key.LayerId) * 31 + static_cast<std::size_t>(key.Kind);
}

std::size_t EditPipeline::KeyHash::operator()(const ChannelCacheKey& key) const {
    return key.Key.Hash() * 31 + key.LayerId;
}

EditPipeline::EditPipeline(std::shared_ptr<EditLayer> layer)
    : m_layer(std::move(layer)), m_look(LayerLook::Default(LayerKind::Sky)),
      m_starsLook(LayerLook::Default(LayerKind::Stars)), m_baseline{.Sample = nullptr,
                                                                    .SkyNoiseReference = NaN,
                                                                    .SkyNoiseReferencePeak = NaN,
                                                                    .NoiseFactor = 1,
                                                                    .SkyMed = NaN,
                                                                    .SkySig = NaN,
                                                                    .ChannelScale = 1} {
    // Tests the member because the parameter has already been moved from and is null here.
    if (!m_layer) {
        throw std::invalid_argument("A pipeline needs a picture layer.");
    }
}

namespace {

// A missing stars layer counts as one plane and so never raises the result: a mono picture gives
// 1, and 3 with three-plane stars.
int ChannelsOf(const std::shared_ptr<EditLayer>& layer, const std::shared_ptr<EditLayer>& stars) {
    return std::max(layer->PlaneCount(), stars ? stars->PlaneCount() : 1);
}

} // namespace

int EditPipeline::Channels() const {
    return ChannelsOf(Layer(), Stars());
}

int EditPipeline::RenderChannels() const {
    return ChannelsOf(RenderLayer(), RenderStars());
}

std::shared_ptr<EditLayer> EditPipeline::Layer() const {
    std::scoped_lock settings(m_settingsLock);
    // The back of the queue is the latest Set, which supersedes those still waiting before it.
    return m_pending.empty() ? m_layer : m_pending.back().Layer;
}

std::shared_ptr<EditLayer> EditPipeline::Stars() const {
    std::scoped_lock settings(m_settingsLock);
    // A null Stars in the queued set is the answer, not a reason to fall back on m_stars: that set
    // removes the stars.
    return m_pending.empty() ? m_stars : m_pending.back().Stars;
}

// Ignores the queue, so the layer stays the same for as long as a caller holds m_lock.
std::shared_ptr<EditLayer> EditPipeline::RenderLayer() const {
    std::scoped_lock settings(m_settingsLock);
    return m_layer;
}

std::shared_ptr<EditLayer> EditPipeline::RenderStars() const {
    std::scoped_lock settings(m_settingsLock);
    return m_stars;
}

LayerLook EditPipeline::Look() const {
    std::scoped_lock settings(m_settingsLock);
    return m_look;
}

void EditPipeline::SetLook(LayerLook look) {
    std::scoped_lock settings(m_settingsLock);
    m_look = std::move(look);
}

LayerLook EditPipeline::StarsLook() const {
    std::scoped_lock settings(m_settingsLock);
    return m_starsLook;
}

void EditPipeline::SetStarsLook(LayerLook look) {
    std::scoped_lock settings(m_settingsLock);
    m_starsLook = std::move(look);
}

std::optional<Stretch::Curve> EditPipeline::FixedSkyFit() const {
    std::scoped_lock settings(m_settingsLock);
    return m_fixedSkyFit;
}

void EditPipeline::SetFixedSkyFit(std::optional<Stretch::Curve> fit) {
    std::scoped_lock settings(m_settingsLock);
    m_fixedSkyFit = fit;
}

EditPipeline::SkyBaselineState EditPipeline::SkyBaseline() const {
    // Locks m_lock directly rather than through Held, so it waits for a running render but leaves
    // queued sets unapplied.
    std::scoped_lock lock(m_lock);
    return m_baseline;
}

void EditPipeline::SetSkyNoiseReference(double noise, double peak) {
    const Held held(*this);
    m_baseline.SkyNoiseReference = noise;
    m_baseline.SkyNoiseReferencePeak = peak;
}

void EditPipeline::ResetSkyBaseline() {
    // Taking Held first lets sets queued earlier still inherit the old baseline before the sample
    // is dropped.
    const Held held(*this);
    m_baseline.Sample = nullptr;
    m_baseline.SkyMed = NaN;
    m_baseline.SkySig = NaN;
}

std::shared_ptr<EditLayer> EditPipeline::AsStars(std::shared_ptr<EditLayer> stars, const EditLayer& picture) {
    // A stars layer binned on another preview grid is viewed on the picture's too: the renders read both layers'
    // previews pixel for pixel.
    const bool sameGrid = stars && stars->Bin() == picture.Bin() && stars->PreviewWidth() == picture.PreviewWidth() &&
                          stars->PreviewHeight() == picture.PreviewHeight();
    // No stars stays null, and a layer that already fits is passed through as the same object;
    // otherwise the caller gets a new layer, not the one handed in.
    if (!stars || (stars->IsStars() && sameGrid)) {
        return stars;
    }
    return std::make_shared<EditLayer>(
        EditLayer::WithStarsBinning(*stars, picture.Bin(), picture.PreviewWidth(), picture.PreviewHeight()));
}

// Needs m_lock. m_tables stays, because a table depends on its curve alone and not on a layer.
void EditPipeline::ClearCaches() {
    m_fitCache.clear();
    m_channelFitCache.clear();
    m_toneMaskCache.clear();
    m_skyMaps = {};
    m_starsMaps = {};
}

std::shared_ptr<const StretchTable> EditPipeline::TableOf(const Stretch::Curve& fit) {
    // A picture layer and a stars layer, three channel fits, and room for the last look's while it changes.
    constexpr std::size_t KeptTables = 8;
    const Held held(*this);
    // The list runs from least to most recently used. With A to H kept, a hit on A gives B to H,
    // A, and the next miss drops B.
    const auto kept = std::ranges::find_if(m_tables, [&](const auto& table) { return table->Of() == fit; });
    if (kept != m_tables.end()) {
        // Copied out before the erase, which invalidates the iterator.
        std::shared_ptr<const StretchTable> table = *kept;
        m_tables.erase(kept);
        m_tables.push_back(table);
        return table;
    }
    if (m_tables.size() >= KeptTables) {
        m_tables.erase(m_tables.begin());
    }
    m_tables.push_back(std::make_shared<const StretchTable>(fit));
    return m_tables.back();
}

void EditPipeline::SetStars(std::shared_ptr<EditLayer> layer) {
    // Held first, so that queued sets are applied and the size check and preview grid below refer
    // to the newest picture.
    const Held held(*this);
    const std::shared_ptr<EditLayer> picture = RenderLayer();
    if (layer) {
        CheckStarsSize(*layer, *picture);
    }
    std::shared_ptr<EditLayer> stars = AsStars(std::move(layer), *picture);
    {
        std::scoped_lock settings(m_settingsLock);
        m_stars = std::move(stars);
    }
    ClearCaches();
}

// When the calling thread already holds m_lock, the lock depth is not zero, so the set stays
// queued until a later outermost holder applies it.
void EditPipeline::Set(std::shared_ptr<EditLayer> layer, std::shared_ptr<EditLayer> stars) {
    if (!layer) {
        throw std::invalid_argument("A pipeline needs a picture layer.");
    }
    // A render reads both layers on one grid, so a stars layer of another size would be read outside its planes.
    if (stars) {
        CheckStarsSize(*stars, *layer);
    }
    std::shared_ptr<EditLayer> starsLayer = AsStars(std::move(stars), *layer);
    // Recorded now because the look may change before the set is applied.
    const bool preStretched = Look().IsPreStretched;
    {
        std::scoped_lock settings(m_settingsLock);
        m_pending.push_back(
            PendingSet{.Layer = std::move(layer), .Stars = std::move(starsLayer), .PreStretched = preStretched});
    }
    // Applied now when nothing holds the lock; else by its next holder.
    const Held held(*this, std::try_to_lock);
}

void EditPipeline::ApplyPendingSets() {
    // Takes one set a round and looks again, so a set queued while an earlier one is being applied
    // is picked up too.
    while (true) {
        PendingSet set;
        {
            std::scoped_lock settings(m_settingsLock);
            if (m_pending.empty()) {
                return;
            }
            // Copied, not moved: this entry may also be the back that Layer() and Stars() are
            // reading.
            set = m_pending.front();
        }
        // The set applied in the round before, so with B and C queued behind A, a baseline can
        // pass from A to B and then to C.
        const std::shared_ptr<EditLayer> current = RenderLayer();
        // Inherits only from a neutralised layer while a sample is kept, and neither under a
        // pre-stretched look nor over a baseline the new layer brings itself.
        if (current->SkyNeutralized() && !set.PreStretched && !set.Layer->SkyBaseline() && m_baseline.Sample) {
            set.Layer->PreserveSkyFrom(*current);
        }
        {
            // The set stays where Layer() finds it until the layers it names are the applied ones.
            std::scoped_lock settings(m_settingsLock);
            // Both pointers and the queue change under one lock, so a reader never finds the set
            // in neither place. Sets arriving meanwhile are appended, so the first entry is still
            // this one.
            m_layer = std::move(set.Layer);
            m_stars = std::move(set.Stars);
            m_pending.erase(m_pending.begin());
        }
        ClearCaches();
    }
}

void EditPipeline::PixelsChanged() {
    const Held held(*this);
    // The map keys hold the layer's id but not its pixel values, so after an in-place change old
    // maps would still match and must be dropped by hand.
    m_toneMaskCache.clear();
    m_skyMaps = {};
    m_starsMaps = {};
}

EditPipeline::View EditPipeline::SkyView(bool preview) const {
    const std::shared_ptr<EditLayer> layer = RenderLayer();
    if (preview) {
        return View{layer, &layer->PreviewPlanes(), layer->PreviewWidth(), layer->PreviewHeight(), false};
    }
    return View{layer, &layer->Planes(), layer->Width(), layer->Height(), true};
}

std::optional<EditPipeline::View> EditPipeline::StarsView(bool preview) const {
    const std::shared_ptr<EditLayer> stars = RenderStars();
    if (!stars) {
        return std::nullopt;
    }
    if (preview) {
        return View{stars, &stars->PreviewPlanes(), stars->PreviewWidth(), stars->PreviewHeight(), false};
    }
    return View{stars, &stars->Planes(), stars->Width(), stars->Height(), true};
}

std::optional<std::vector<float>> EditPipeline::LinearAt(LayerKind kind, int x, int y) const {
    const std::shared_ptr<EditLayer> layer = kind == LayerKind::Sky ? Layer() : Stars();
    // Must precede the index, where a negative coordinate would wrap to a huge unsigned value.
    if (!layer || x < 0 || y < 0 || x >= layer->Width() || y >= layer->Height()) {
        return std::nullopt;
    }
    // Planes are stored bottom row first, so y is flipped: at width 10 and height 4, x 3 and y 0
    // give (4 - 1 - 0) * 10 + 3 = 33. The cast comes first so the product is not computed in int.
    const std::size_t index = static_cast<std::size_t>(layer->Height() - 1 - y) * layer->Width() + x;
    std::vector<float> values;
    for (const auto& plane : layer->Planes()) {
        values.push_back(plane[index]);
    }
    return values;
}

void EditPipeline::ToBgra(std::span<const float> rgb, std::span<std::uint8_t> bgra, std::int64_t offset, int count) {
    // The offset counts bytes, not pixels: 2 pixels at offset 8 need 6 floats and 16 bytes. The
    // sign tests come first because a negative value would turn huge in the casts.
    if (count < 0 || offset < 0 || rgb.size() < static_cast<std::size_t>(count) * 3 ||
        bgra.size() < static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) * 4) {
        throw std::invalid_argument("The pixels do not fit the arrays they are converted between.");
    }
    for (int i = 0; i < count; ++i) {
        const std::size_t out = static_cast<std::size_t>(offset) + static_cast<std::size_t>(i) * 4;
        bgra[out] = Byte(rgb[3 * i + 2]);
        bgra[out + 1] = Byte(rgb[3 * i + 1]);
        bgra[out + 2] = Byte(rgb[3 * i]);
        bgra[out + 3] = 255;
    }
}

} // namespace halvorn
