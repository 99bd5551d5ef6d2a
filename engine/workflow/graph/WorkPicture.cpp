/*
 * Holds a picture's planes in memory until Spill or ReplacePlanesAndSpill writes them to a cache
 * file, draws a thumbnail and drops them. From then on GetPlanes reads the file on each call, so
 * m_cachePath is the only way back to the samples. Both spilling methods check the planes against
 * m_width and m_height, then write the cache, and draw last, because drawing consumes the planes.
 */
#include "workflow/graph/WorkPicture.h"

#include "common/PartFile.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"

#include <cmath>
#include <random>
#include <span>
#include <stdexcept>
#include <system_error>

namespace halvorn {
namespace {

constexpr int ThumbnailPreviewSize = 480;
constexpr std::size_t CacheNameHexDigits = 12;

// Changes the samples in place and touches only NaN; infinities stay as they are.
void ZeroNaNs(WorkPicture::PlaneList& planes) {
    for (auto& plane : planes) {
        for (float& value : plane) {
            if (std::isnan(value)) {
                value = 0.0f;
            }
        }
    }
}

std::vector<float> ToPlane(const FloatBuffer& buffer) {
    return std::vector<float>(buffer.begin(), buffer.end());
}

} // namespace

std::shared_ptr<WorkPicture> WorkPicture::Of(std::string label, PlaneList planes, int width, int height,
                                             bool isStars, const NumberMap& numbers) {
    std::shared_ptr<WorkPicture> picture(new WorkPicture());
    picture->m_label = std::move(label);
    picture->m_planeCount = static_cast<int>(planes.size());
    ZeroNaNs(planes);
    picture->m_planes = std::move(planes);
    picture->m_width = width;
    picture->m_height = height;
    picture->m_isStars = isStars;
    picture->m_numbers = numbers;
    return picture;
}

// Returns a separate copy even when the planes are in memory, so a caller may change the result
// without altering the picture, at the cost of a full-size allocation per call.
WorkPicture::PlaneList WorkPicture::GetPlanes() const {
    if (m_planes) {
        return *m_planes;
    }
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as missing and ends in
    // PictureGoneError rather than a filesystem_error.
    if (!m_cachePath || !std::filesystem::is_regular_file(*m_cachePath, error)) {
        throw PictureGoneError("The picture '" + m_label + "' is no longer there.");
    }
    FitsImage image = FitsReader::Read(*m_cachePath);
    PlaneList planes;
    // Only a file with exactly three planes is read plane by plane; for other counts the reader's
    // Data buffer becomes the single plane.
    if (image.Planes.size() == 3) {
        for (const FloatBuffer& plane : image.Planes) {
            planes.push_back(ToPlane(plane));
        }
    } else {
        planes.push_back(ToPlane(image.Data));
    }
    return planes;
}

void WorkPicture::CheckPlanes(const PlaneList& planes) const {
    // Widened before multiplying, since a product of two ints could overflow: 50000 x 50000 is
    // 2,500,000,000 samples, above the 32-bit limit.
    const std::int64_t length = static_cast<std::int64_t>(m_width) * m_height;
    if (planes.size() != 1 && planes.size() != 3) {
        throw std::invalid_argument("The picture '" + m_label + "' has " + std::to_string(planes.size()) +
                                    " planes; a picture has 1 or 3.");
    }
    for (const auto& plane : planes) {
        if (m_width < 1 || m_height < 1 || static_cast<std::int64_t>(plane.size()) != length) {
            throw std::invalid_argument("The planes of the picture '" + m_label + "' do not match its size.");
        }
    }
}

std::filesystem::path WorkPicture::NewCachePath(const std::filesystem::path& folder) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::random_device entropy;
    std::string name;
    // A draw yields up to eight digits, lowest four bits first, so twelve digits take two draws:
    // eight from the first and four from the second.
    while (name.size() < CacheNameHexDigits) {
        const unsigned int bits = entropy();
        for (int shift = 0; shift < 32 && name.size() < CacheNameHexDigits; shift += 4) {
            name += Digits[(bits >> shift) & 0xF];
        }
    }
    return folder / (name + ".fits");
}

void WorkPicture::WriteCache(const PlaneList& planes, const std::filesystem::path& path) {
    // The spans only refer to the planes' samples, so planes must stay alive and unresized until
    // the write returns.
    std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    WriteThroughPart(path, [&](const std::filesystem::path& part) {
        FitsWriter::WritePlanes(part, spans, m_width, m_height);
    });
    // Set only after the write has returned; if it throws, the picture keeps its former path, or
    // none.
    m_cachePath = path;
}

void WorkPicture::DrawThumbnail(PlaneList planes, const std::optional<Stretch::Curve>& referenceCurve,
                                bool setSkyNumbers) {
    auto layer = std::make_shared<EditLayer>(std::move(planes), m_width, m_height, ThumbnailPreviewSize, m_isStars);
    Stretch::Curve used;
    m_thumbnail = EditPipeline::Thumbnail(layer, m_isStars, referenceCurve, used);
    // A stars layer publishes no curve, so later steps cannot take one from it as their reference.
    if (m_isStars) {
        m_thumbnailCurve.reset();
        return;
    }
    m_thumbnailCurve = used;
    // Sky numbers come only from a curve fitted to this picture, not from a borrowed one. The
    // noise is scaled by the maximum: Noise 0.002 with Maximum 5000 stores sky_ref_sig 10 and
    // sky_ref_peak 5000.
    if (setSkyNumbers && !referenceCurve && used.Noise > 0 && used.Maximum > 0) {
        m_numbers["sky_ref_sig"] = used.Noise * used.Maximum;
        m_numbers["sky_ref_peak"] = used.Maximum;
    }
}

void WorkPicture::Spill(const std::filesystem::path& folder, const std::optional<Stretch::Curve>& referenceCurve) {
    if (m_thumbnail && m_cachePath) {
        m_planes.reset();
        return;
    }
    // Stays empty unless the planes have already left memory, as when a cached picture still lacks
    // its thumbnail; it then owns what was read from the file.
    PlaneList readBack;
    if (!m_planes) {
        readBack = GetPlanes();
    }
    const PlaneList& planes = m_planes ? *m_planes : readBack;
    CheckPlanes(planes);
    // The cache is written before the thumbnail so that the planes can then be handed to the thumbnail's layer
    // without a copy (a full-size colour picture is too large to hold twice), and the planes leave memory only
    // once they are safely in the file.
    if (!m_cachePath) {
        std::filesystem::create_directories(folder);
        WriteCache(planes, NewCachePath(folder));
    }
    // The reference planes must not be used after this move. If drawing then throws, the samples
    // are still in the cache file, and another Spill reads them back and tries again.
    PlaneList owned = m_planes ? std::move(*m_planes) : std::move(readBack);
    m_planes.reset();
    if (!m_thumbnail) {
        DrawThumbnail(std::move(owned), referenceCurve, true);
    }
}

void WorkPicture::ReplacePlanesAndSpill(PlaneList planes, const std::filesystem::path& folder,
                                        const std::optional<Stretch::Curve>& referenceCurve) {
    ZeroNaNs(planes);
    CheckPlanes(planes);
    std::filesystem::create_directories(folder);
    // Reusing the existing path keeps CachePath stable for steps that share this object.
    WriteCache(planes, m_cachePath ? *m_cachePath : NewCachePath(folder));
    m_planes.reset();
    DrawThumbnail(std::move(planes), referenceCurve, false);
}

void WorkPicture::UseThumbnail(PreviewImage thumbnail) {
    m_thumbnail = std::move(thumbnail);
    // The old curve does not describe the supplied image, so it is dropped.
    m_thumbnailCurve.reset();
}

void WorkPicture::DeleteCache() {
    if (m_cachePath) {
        std::error_code ignored;
        std::filesystem::remove(*m_cachePath, ignored);
    }
    m_cachePath.reset();
    m_mosaic.reset();
}

} // namespace halvorn
