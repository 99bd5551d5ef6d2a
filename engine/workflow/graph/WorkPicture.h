#pragma once

#include "display/Stretch.h"
#include "pictures/PreviewImage.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {

struct MosaicResult;

// An input/output error: a work picture's cache file is gone, so its planes cannot be read back. what() is the
// sentence the user reads.
class PictureGoneError : public std::runtime_error {
public:
    explicit PictureGoneError(const std::string& message) : std::runtime_error(message) {}
};

// The picture handed from one workflow step to the next: one (mono) or three (red, green, blue) full-size float
// planes of Width x Height samples, rows bottom-up, with a label for messages, a stars-only flag and named numbers
// that travel with it ("k", "withStars", "sky_ref_sig", "sky_ref_peak"). Once its step is done the runner spills
// it: a thumbnail is drawn, the planes go to a cache FITS file in the workflow's folder and leave memory; GetPlanes
// reads them back on every call. A picture is either in memory or spilled. Steps that pass a picture through hand
// on the same object, so one object (and one cache file) may be the output of several steps. No lock: the runner
// spills while nothing else touches the picture.
class WorkPicture {
public:
    using PlaneList = std::vector<std::vector<float>>;
    using NumberMap = std::map<std::string, double>;

    // A picture holding the planes in memory; PlaneCount is the number of planes given. Samples that are not a
    // number become 0 here, as the cache file stores them, so that a step sees the same samples before and after
    // a spill.
    static std::shared_ptr<WorkPicture> Of(std::string label, PlaneList planes, int width, int height, bool isStars,
                                           const NumberMap& numbers = {});

    // The planes, from memory or read from the cache file. Fails with PictureGoneError "The picture '<label>' is
    // no longer there." when they are neither.
    PlaneList GetPlanes() const;

    // Draws the thumbnail when there is none (with the reference curve, else a curve fitted to the picture, which
    // then also sets "sky_ref_sig" and "sky_ref_peak"), writes the cache file when there is none, and drops the
    // planes from memory. Errors of the file system pass on; a failed write leaves no file behind.
    void Spill(const std::filesystem::path& folder, const std::optional<Stretch::Curve>& referenceCurve);

    // New planes of the same size: a new thumbnail, written over the cache file (a new one when there is none);
    // the sky numbers are kept.
    void ReplacePlanesAndSpill(PlaneList planes, const std::filesystem::path& folder,
                               const std::optional<Stretch::Curve>& referenceCurve);

    // A thumbnail the step drew itself with a look of its own (the stars as the user tuned them); Spill keeps it
    // instead of drawing the workflow's fixed look.
    void UseThumbnail(PreviewImage thumbnail);

    // Deletes the cache file (failures ignored) and forgets it and the mosaic; a spilled picture then has no planes
    // any more.
    void DeleteCache();

    // The stitched result a mosaic picture keeps so that its panels can be trimmed again; none for other pictures.
    const std::shared_ptr<const MosaicResult>& Mosaic() const { return m_mosaic; }
    void KeepMosaic(std::shared_ptr<const MosaicResult> mosaic) { m_mosaic = std::move(mosaic); }

    const std::string& Label() const { return m_label; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int PlaneCount() const { return m_planeCount; }
    bool IsStars() const { return m_isStars; }
    bool InMemory() const { return m_planes.has_value(); }
    const NumberMap& Numbers() const { return m_numbers; }
    const std::optional<PreviewImage>& Thumbnail() const { return m_thumbnail; }
    // The curve the thumbnail was drawn with; none for a stars layer and before the first spill.
    const std::optional<Stretch::Curve>& ThumbnailCurve() const { return m_thumbnailCurve; }
    const std::optional<std::filesystem::path>& CachePath() const { return m_cachePath; }

    // A new cache file name in the folder: 12 random lower-case hexadecimal digits and ".fits".
    static std::filesystem::path NewCachePath(const std::filesystem::path& folder);

private:
    WorkPicture() = default;

    void DrawThumbnail(PlaneList planes, const std::optional<Stretch::Curve>& referenceCurve, bool setSkyNumbers);
    void WriteCache(const PlaneList& planes, const std::filesystem::path& path);
    void CheckPlanes(const PlaneList& planes) const;

    std::string m_label;
    std::optional<PlaneList> m_planes;
    int m_width = 0;
    int m_height = 0;
    int m_planeCount = 0;
    bool m_isStars = false;
    NumberMap m_numbers;
    std::optional<PreviewImage> m_thumbnail;
    std::optional<Stretch::Curve> m_thumbnailCurve;
    std::optional<std::filesystem::path> m_cachePath;
    std::shared_ptr<const MosaicResult> m_mosaic;
};

} // namespace halvorn
