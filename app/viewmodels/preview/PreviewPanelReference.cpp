/*
 * Keeps a reference picture to compare the shown frame with: the shown frame itself or the best
 * one of its session, redrawn when the look changes and laid onto the shown frame by matching
 * stars. Drawing and aligning run as submitted jobs that work on captured copies and shared
 * results; their second function brings the outcome back into the panel. The path being pinned and
 * the path of the current reference decide whether a finished drawing is still wanted. The choice
 * of a session's best frame also serves the stretch references.
 */
#include "viewmodels/preview/PreviewPanel.h"

#include "common/NanOrder.h"
#include "decoders/PictureFiles.h"
#include "measure/StarDetector.h"
#include "pictures/FitsReader.h"
#include "stacking/StackAlign.h"
#include "viewmodels/common/ScreenPictures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <numbers>

namespace halvorn::app {

namespace {

constexpr int MinAlignMatches = 8;
// Both limits must be undercut for a pair to be called already aligned; the angle limit also
// decides whether a turn is mentioned in the text.
constexpr double AlignedShiftPx = 0.5;
constexpr double AlignedAngleDeg = 0.02;
constexpr double DetectThreshold = 5;
constexpr int DetectMinPixels = 5;
constexpr int DetectMaxPixels = 5000;

// The frame that shows a session best: the most stars, then the lowest sky (in the one order NaN takes part in).
bool ShowsSessionBetter(const FrameRow* a, const FrameRow* b) {
    // Star count decides alone unless equal: 900 stars beat 800 whatever the sky level.
    if (a->Result().NStars != b->Result().NStars) {
        return a->Result().NStars > b->Result().NStars;
    }
    // min_element needs a consistent order; a plain < with NaN on one side would make that frame
    // equal to every other.
    return NanOrder::Less(a->Result().SkyLevel, b->Result().SkyLevel);
}

} // namespace

// The reference laid onto the shown frame: the preview-to-preview matrix (none when not aligned) and its text.
struct PreviewPanel::Alignment {
    std::optional<QTransform> Matrix;
    QString Text;
};

void PreviewPanel::SetReference() {
    if (m_preview.isNull() || Selected() == nullptr) {
        return;
    }
    m_referenceRender.Cancel();
    // With no pinning left and a new path below, a late drawing of another frame fails the check
    // in RenderReference and is dropped.
    m_pinning.reset();
    m_referencePreview = m_preview;
    m_referencePath = Selected()->Result().Path;
    // Records the look the picture was drawn with, so RefreshReference can tell when it is out of
    // date.
    m_referenceSignature = RenderSignature();
    m_referenceLabel = "ref: " + Selected()->ShortName();
    emit ReferenceChanged();
    emit PinnedChanged();
}

void PreviewPanel::ClearReference() {
    m_referenceRender.Cancel();
    m_pinning.reset();
    m_referencePreview = QImage();
    m_referencePath.reset();
    m_referenceLabel.clear();
    SetBlinkAlign({}, std::nullopt);
    emit ReferenceChanged();
    emit PinnedChanged();
}

FrameRow* PreviewPanel::BestInSession(const FrameRow* row) const {
    if (row == nullptr) {
        return nullptr;
    }
    const std::string key = row->SessionKey();
    std::vector<FrameRow*> candidates;
    for (FrameRow* other : m_needs.Rows.All()) {
        const auto& result = other->Result();
        // The row itself never counts, so a session whose only good frame is this one has no best
        // frame to offer.
        if (other != row && result.IsLightFrame() && result.Measured && !result.Error && result.Verdict == "good" &&
            other->SessionKey() == key) {
            candidates.push_back(other);
        }
    }
    std::vector<FrameRow*> sameSide;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(sameSide),
                 [&](const FrameRow* other) { return other->Result().PierSide == row->Result().PierSide; });
    // Frames from the same side of the pier come first, even if the other side has more stars;
    // only when there are none do all candidates compete.
    const auto& pool = sameSide.empty() ? candidates : sameSide;
    // The comparison puts the better frame first, so the minimum is the best; an empty pool yields
    // its end, turned into null below.
    const auto best = std::min_element(pool.begin(), pool.end(), ShowsSessionBetter);
    return best == pool.end() ? nullptr : *best;
}

bool PreviewPanel::CanCompareWithBest() const {
    return Selected() != nullptr && Selected()->Result().Verdict == "bad" && BestInSession(Selected()) != nullptr;
}

void PreviewPanel::PinBest() {
    // No selection gives null here too, so the one check covers both a missing row and a session
    // without a good frame.
    FrameRow* best = BestInSession(Selected());
    if (best == nullptr) {
        return;
    }
    // The reference changes only once the best frame is drawn: a frame that cannot be read changes nothing.
    m_pinning = best->Result().Path;
    RenderReference(best, "best: " + best->ShortName());
}

void PreviewPanel::RefreshReference() {
    // The signature comparison ends the redrawing: once the reference has the current look,
    // further calls do nothing.
    if (m_pinning || !m_referencePath || m_referenceSignature == RenderSignature()) {
        return; // a best frame being pinned is drawn again once it is shown, when the look changed meanwhile
    }
    FrameRow* row = m_needs.Rows.RowOf(QString::fromStdString(*m_referencePath));
    if (row != nullptr) {
        RenderReference(row, m_referenceLabel);
    }
}

void PreviewPanel::RenderReference(FrameRow* row, const QString& label) {
    // The shared pointer keeps the result alive for the job, whatever happens to the row
    // meanwhile.
    const auto result = row->SharedResult();
    const RenderOptions options = HeroOptions(m_fullResolution ? INT_MAX : DisplayWidth);
    // Taken when the drawing is ordered, not when it arrives. If the look changes in between, the
    // stored signature is the older one and the next RefreshReference draws again.
    const QString signature = RenderSignature();
    const std::string path = result->Path;
    // The job reads this through a reference, so the object has to outlive the drawing.
    const NightVision& night = m_needs.Night;
    m_referenceRender.Submit(
        [result, options, &night](std::stop_token) { return RenderFrameForScreen(*result, options, night); },
        [this, path, signature, label](Outcome<QImage> picture) {
            // The same callback serves pinning and plain redraws; the path tells them apart, and
            // pinning ends here whether or not the drawing succeeded.
            const bool pinned = m_pinning == path;
            if (pinned) {
                m_pinning.reset();
            }
            if (picture.IsFailed()) {
                if (pinned) {
                    m_needs.Status("Could not read the best frame: " + QString::fromStdString(picture.Error()), true);
                }
                return; // a redraw that fails leaves the reference as it was
            }
            // Drops an outcome without a picture, and a redraw whose reference was replaced or
            // cleared while it was drawn.
            if (!picture.HasValue() || (!pinned && m_referencePath != path)) {
                return;
            }
            m_referencePath = path;
            m_referencePreview = picture.Value();
            m_referenceSignature = signature;
            m_referenceLabel = label;
            emit ReferenceChanged();
            if (pinned) {
                emit PinnedChanged();
                // RefreshReference held still while the pinning lasted, so a change of look in
                // that time is caught up here.
                RefreshReference();
            }
        });
}

std::tuple<std::vector<Star>, int, int> PreviewPanel::DetectStars(const std::string& path) {
    const FitsImage image = PictureFiles::Read(path);
    float peak = 0;
    for (const float value : image.Data) {
        // NaN and infinities are passed over: values of NaN, 120 and infinity give a peak of 120.
        // With no finite value above 0 the peak stays 0.
        peak = std::isfinite(value) ? std::max(peak, value) : peak;
    }
    const auto background = StarDetector::ComputeTileBackground(image, StarDetector::DefaultTileSize);
    auto stars = StarDetector::Detect(image, background,
                                      {.SaturationLevel = StarDetector::SaturationLevel(image, peak),
                                       .ThresholdSigma = DetectThreshold,
                                       .MinPixels = DetectMinPixels,
                                       .MaxPixels = DetectMaxPixels});
    return std::tuple(std::move(stars), image.Width, image.Height);
}

// Text and matrix are set together, so a message never stands beside the matrix of another pair;
// no matrix means the reference is shown unmoved.
void PreviewPanel::SetBlinkAlign(const QString& text, std::optional<QTransform> matrix) {
    if (m_referenceAlign != matrix) {
        m_referenceAlign = matrix;
    }
    m_blinkAlignText = text;
    emit ReferenceChanged();
}

void PreviewPanel::AlignReference() {
    // Cancelled before the checks, so an earlier pair's run is also stopped when there is nothing
    // left to align.
    m_alignRun.Cancel();
    FrameRow* reference = m_referencePath ? m_needs.Rows.RowOf(QString::fromStdString(*m_referencePath)) : nullptr;
    if (reference == nullptr || Selected() == nullptr || m_referencePreview.isNull() || m_preview.isNull() ||
        reference == Selected()) {
        SetBlinkAlign({}, std::nullopt);
        return;
    }
    // The old matrix goes at once, since it belongs to the previous pair of frames.
    SetBlinkAlign("aligning…", std::nullopt);
    const auto shown = Selected()->SharedResult();
    const auto pinned = reference->SharedResult();
    // The widths are read here as plain numbers, so the job needs no access to the panel's
    // pictures.
    const double referenceWidth = m_referencePreview.width();
    const double previewWidth = m_preview.width();
    m_alignRun.Submit(
        [shown, pinned, referenceWidth, previewWidth, cache = m_starCache](std::stop_token) {
            const auto starsOf = [&cache](const FrameResult& result) {
                // Stars already in the result are used as they are, provided its width is known;
                // otherwise the file is read and its stars detected through the cache, keyed by
                // path.
                if (!result.Stars.empty() && result.Width > 0) {
                    return std::tuple(result.Stars, result.Width, result.Height);
                }
                const auto found = cache->Get(result.Path, [&] {
                    auto [stars, width, height] = DetectStars(result.Path);
                    return StarCache::Entry{std::move(stars), width, height};
                });
                return std::tuple(found->Stars, found->Width, found->Height);
            };
            auto alignment = std::make_shared<Alignment>();
            const auto [shownStars, width, height] = starsOf(*shown);
            const auto [pinnedStars, pinnedWidth, pinnedHeight] = starsOf(*pinned);
            // One width and height serve both frames in the conversion below, which holds only for
            // equal sizes.
            if (width != pinnedWidth || height != pinnedHeight) {
                alignment->Text = "different sizes: not aligned";
                return alignment;
            }
            // The reference frame's stars laid onto the shown frame's.
            const auto registered = StackAlign::Register(shownStars, pinnedStars, MinAlignMatches);
            if (!registered) {
                alignment->Text = "could not be aligned: too few matching stars";
                return alignment;
            }
            const auto& t = registered->Transform;
            // Length of the translation in frame pixels, not preview pixels: parts of 3 and 4 give
            // 5.
            const double shift = std::hypot(t.Br, t.Bi);
            const double angle = std::atan2(t.M10(), t.M00()) * 180 / std::numbers::pi;
            // Preview pixels (rows from the top) to frame pixels (row 0 at the bottom) and back.
            const double sr = referenceWidth / width;
            const double sp = previewWidth / width;
            // With both scales 0.25, a height of 3000 and a pure shift of (8, 4), preview point
            // (100, 50) becomes frame point (400, 2799), moves to (408, 2803) and returns as (102,
            // 49): a shift up the frame lowers the preview row.
            const auto map = [&](double x, double y) {
                const double fx = x / sr;
                const double fy = height - 1 - y / sr;
                const double tx = t.M00() * fx + t.M01() * fy + t.Br;
                const double ty = t.M10() * fx + t.M11() * fy + t.Bi;
                return QPointF(tx * sp, sp * (height - 1 - ty));
            };
            // The map is affine, so three points fix it: where the origin lands, and how far a
            // step of one pixel along x and along y moves from there. QTransform takes those two
            // steps as its rows and the origin as its translation.
            const QPointF origin = map(0, 0);
            const QPointF alongX = map(1, 0) - origin;
            const QPointF alongY = map(0, 1) - origin;
            alignment->Matrix = QTransform(alongX.x(), alongX.y(), alongY.x(), alongY.y(), origin.x(), origin.y());
            if (shift < AlignedShiftPx && std::abs(angle) < AlignedAngleDeg) {
                alignment->Text = "already aligned";
            } else {
                alignment->Text = "aligned (moved " + Invariant(shift, "0.#") + " px";
                // A shift of 12.3 with an angle of 0.01 names only the move; from 0.02 degrees on,
                // either way, the turn is added with its sign.
                if (std::abs(angle) >= AlignedAngleDeg) {
                    alignment->Text += ", turned " + Invariant(angle, "0.##") + "°";
                }
                alignment->Text += ")";
            }
            return alignment;
        },
        [this](Outcome<std::shared_ptr<Alignment>> outcome) {
            // Different sizes and too few matching stars also arrive here, as a value with a text
            // but no matrix; the failed branch is for a job that broke off with an error, such as
            // an unreadable file.
            if (outcome.HasValue()) {
                SetBlinkAlign(outcome.Value()->Text, outcome.Value()->Matrix);
            } else if (outcome.IsFailed()) {
                SetBlinkAlign("could not be aligned", std::nullopt);
            }
        });
}

std::map<std::string, std::string> PreviewPanel::StretchReferencesOf(std::span<FrameRow* const> rows,
                                                                     const std::optional<std::string>& pinned) {
    std::map<std::string, std::vector<const FrameRow*>> sessions;
    for (const FrameRow* row : rows) {
        // A session with nothing but failed or non-light frames gets no entry in the result.
        if (row->Result().IsLightFrame() && !row->Result().Error) {
            sessions[row->SessionKey()].push_back(row);
        }
    }
    std::map<std::string, std::string> references;
    for (const auto& [key, members] : sessions) {
        // A pinned frame wins its own session even when it is not measured or not judged good;
        // other sessions choose as usual.
        const auto held = std::find_if(members.begin(), members.end(),
                                       [&](const FrameRow* row) { return pinned && row->Result().Path == *pinned; });
        if (held != members.end()) {
            references[key] = (*held)->Result().Path;
            continue;
        }
        std::vector<const FrameRow*> good;
        std::copy_if(members.begin(), members.end(), std::back_inserter(good),
                     [](const FrameRow* row) { return row->Result().Measured && row->Result().Verdict == "good"; });
        // Without a good frame the whole session competes. The pool cannot be empty, since a
        // session is created only by adding a row to it, so the minimum can be dereferenced.
        const auto& pool = good.empty() ? members : good;
        references[key] = (*std::min_element(pool.begin(), pool.end(), ShowsSessionBetter))->Result().Path;
    }
    return references;
}

} // namespace halvorn::app
