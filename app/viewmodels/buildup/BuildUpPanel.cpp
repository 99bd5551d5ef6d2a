/*
 * Keeps the steps a running stack reports and shows one of them at a time, during the run and in
 * the replay after it. Reports and slider moves end in ShowStep, which sets the texts at once,
 * copies what the drawing needs and hands it to the pool; the result comes back through Publish if
 * no newer render was asked for meanwhile. Begin opens a run and Finish turns it into a replay,
 * storing the inputs that RemakeCrops needs to cut every step's detail anew. Renders are told
 * apart by a generation number, re-makes by their stop source, so a late result cannot overwrite a
 * newer one.
 */
#include "viewmodels/buildup/BuildUpPanel.h"

#include "common/NumberCulture.h"
#include "pictures/PreviewImage.h"
#include "stacking/buildup/BuildUpStretch.h"
#include "stackrecords/StackProgress.h"
#include "viewmodels/buildup/BuildUpPreviewBudget.h"
#include "viewmodels/buildup/BuildUpTexts.h"
#include "viewmodels/buildup/RejectionOverlay.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/ScreenPictures.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

QImage Bitmap(std::vector<std::uint8_t> pixels, int width, int height, const NightVision& night) {
    return ScreenBitmap(PreviewImage{.Pixels = std::move(pixels), .Width = width, .Height = height}, night);
}

StackResult::Region CropOf(const BuildUpStep& step) {
    return {.X = step.CropX, .Y = step.CropY, .Width = step.CropWidth, .Height = step.CropHeight};
}

// Uses the invariant culture, so the percentages look the same under any system locale.
QString Percent(double value) {
    return QString::fromStdString(NumberCulture::Invariant().Format(value, "0.00"));
}

} // namespace

// One step drawn on the pool: the whole picture (none when the stack's own picture serves), the detail and the
// one-frame detail.
struct BuildUpPanel::Rendered {
    // Stays false until the whole drawing has succeeded, so a half-drawn step is never published.
    bool Drawn = false;
    bool UseStackPicture = false;
    QImage Picture{};
    QImage Crop{};
    QImage SingleCrop{};
};

// The needs hold references to the runner and the night vision, so both must outlive the panel.
BuildUpPanel::BuildUpPanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {}

BuildUpPanel::~BuildUpPanel() {
    if (m_remake) {
        m_remake->request_stop();
    }
}

// Clearing comes first because it also empties the text and hides the panel. Each run gets its own
// focus object, starting at (-1, -1), so a click made for an earlier run does not carry over.
std::shared_ptr<BuildUpFocus> BuildUpPanel::Begin() {
    ClearBuildUp();
    m_focus = std::make_shared<BuildUpFocus>(BuildUpFocus::Point{-1, -1});
    m_text = QStringLiteral("Preparing the first frame…");
    SetVisible(true);
    emit TextsChanged();
    return m_focus;
}

// PictureShown depends on visibility as well as on the picture, hence the second signal.
void BuildUpPanel::SetVisible(bool on) {
    if (Assign(m_visible, on)) {
        emit VisibleChanged();
        emit PicturesChanged();
    }
}

// Takes ownership of the step and moves the slider to the end. With the third step the slider
// stands at 3 while the step shown has index 2, as the slider counts from 1.
void BuildUpPanel::OnBuildUpStep(BuildUpStep step) {
    m_steps.push_back(std::move(step));
    // Trimming may drop previews but the steps stay in the list, so indices keep their meaning;
    // ShowStep finds a substitute for a dropped preview.
    BuildUpPreviewBudget::Trim(m_steps);
    m_index = static_cast<double>(m_steps.size());
    emit StepsChanged();
    ShowStep(static_cast<int>(m_steps.size()) - 1);
}

// Adds one frame's rejections to the running sums and redraws the newest step with them. Reports
// that arrive outside a run, before the first step or without both maps are ignored; the code
// below relies on a last step and on both maps being there.
void BuildUpPanel::OnRejectionStep(BuildUpRejection significant) {
    if (!m_needs.IsStacking() || m_steps.empty() || !significant.Map || !significant.CropMap) {
        return;
    }
    const std::vector<int>& counts = *significant.Map;
    // Sums of another size belong to a different grid and cannot be added to, so counting starts
    // again from zero.
    if (!m_rejectionCounts || m_rejectionCounts->size() != counts.size()) {
        m_rejectionCounts = std::make_shared<std::vector<int>>(counts.size(), 0);
    } else if (m_rejectionCounts.use_count() > 1) {
        // A render still reads the sums it was handed: they stay as they were.
        m_rejectionCounts = std::make_shared<std::vector<int>>(*m_rejectionCounts);
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        (*m_rejectionCounts)[i] += counts[i];
    }
    const StackResult::Region rect{.X = significant.CropX,
                                   .Y = significant.CropY,
                                   .Width = significant.CropWidth,
                                   .Height = significant.CropHeight};
    const std::vector<std::uint8_t>& marks = *significant.CropMap;
    // The marks only line up with the detail they were made for. When its size or place changes,
    // for instance after a click, the collected marks are dropped and begin anew for the new area.
    if (m_rejectionCropMask.size() != marks.size() || m_rejectionCropRect != rect) {
        m_rejectionCropMask.assign(marks.size(), 0);
        m_rejectionCropRect = rect;
    }
    // A cell marked by any frame stays marked as long as the area stays the same.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        m_rejectionCropMask[i] = static_cast<std::uint8_t>(m_rejectionCropMask[i] | marks[i]);
    }
    // Kept beside the sums because the finished step is tinted without consulting the last frame's
    // report.
    m_rejectionBin = significant.Bin;

    const int channels = std::max(m_steps.back().Channels, 1);
    // Each count covers a square of Bin by Bin pixels in every channel. 1,500,000 counts with a
    // bin of 2 and 3 channels stand for 18,000,000 values, so 90,000 rejected ones make 0.5 %. The
    // lower bound of 1 keeps an empty map from dividing by zero.
    const double values =
        std::max(1.0, static_cast<double>(counts.size()) * significant.Bin * significant.Bin * channels);
    const double percent = static_cast<double>(significant.Rejected) * 100 / values;
    m_passRejection = Percent(percent) + QStringLiteral(" % left out");
    m_passTip = QString::fromStdString(std::filesystem::path(significant.FramePath).filename().string()) +
                QStringLiteral(": ") + QLocale().toString(static_cast<qlonglong>(significant.Rejected)) +
                QStringLiteral(" values left out (") + Percent(percent) + QStringLiteral(" %).");
    if (m_lastRejection) {
        // The maps it replaces were made on the stacking thread: they are let go on the pool, where their release
        // may wait for the memory the stacking threads are busy with, never the window.
        m_needs.Runner.Start<bool>(
            [replaced = std::make_shared<std::optional<BuildUpRejection>>(
                 std::exchange(m_lastRejection, std::nullopt))](std::stop_token) {
                // Emptying the holder here releases the maps on the pool thread, wherever the
                // lambda itself is destroyed later.
                replaced->reset();
                return true;
            },
            {});
    }
    // Has to follow the hand-over above, as assigning over the old report would release its maps
    // on the UI thread.
    m_lastRejection = std::move(significant);
    m_pass = BuildUpTexts::PassLine(m_passProgress, m_passRejection);
    emit TextsChanged();
    emit ControlsChanged();
    ShowStep(static_cast<int>(m_steps.size()) - 1);
}

// Reports may repeat the same wording, so the pass line is rebuilt only when its text differs. The
// rejection part of the line is kept from the last OnRejectionStep.
void BuildUpPanel::OnProgress(const StackProgress& report) {
    if (!m_needs.IsStacking()) {
        return;
    }
    const QString progress =
        BuildUpTexts::PassProgress(report.Phase == StackProgress::Pass::Rejecting, report.Done, report.Total, report.Skipped);
    if (Assign(m_passProgress, progress)) {
        m_pass = BuildUpTexts::PassLine(m_passProgress, m_passRejection);
        emit TextsChanged();
    }
}

// Shows the step at a zero-based index. The texts change immediately and the pictures follow when
// the pool is done. An index out of range is ignored, which also covers the -1 that stands for no
// step shown, so the setters below can call this without checking.
void BuildUpPanel::ShowStep(int index) {
    if (index < 0 || index >= static_cast<int>(m_steps.size())) {
        return;
    }
    // Set before the render ends, so that a change of stretch or compare in the meantime redraws
    // this step and not the one before it.
    m_shownIndex = index;
    const BuildUpStep& step = m_steps[static_cast<std::size_t>(index)];
    m_text = BuildUpTexts::DescribeStep(step);
    m_cleaner = BuildUpTexts::Cleaner(step);
    m_cleanerTip = BuildUpTexts::CleanerTip(step);
    m_exposure = BuildUpTexts::Exposure(step);
    m_stars = BuildUpTexts::Stars(step);
    m_starsGain = BuildUpTexts::StarsGain(step.Stars, m_steps.front().Stars, index);
    m_stackLabel = BuildUpTexts::StackLabel(step);
    emit TextsChanged();

    // The slider is continuous but the stretch has whole levels: 0.4 draws level 0 and 1.6 draws
    // level 2.
    const int level = static_cast<int>(std::lround(m_stretch));
    // Makes every render still on its way outdated; its callback compares the number it captured
    // with this one.
    const std::uint64_t generation = ++m_renderGeneration;
    const bool stacking = m_needs.IsStacking();
    // True for the newest step of a run in its rejection pass, where the last frame's rejections
    // stand out from the sums. The final step never counts as live.
    const bool live = stacking && m_lastRejection && index == static_cast<int>(m_steps.size()) - 1 && !step.Final;
    // A live step is tinted regardless of the switch; the final step is tinted only when the user
    // asked for it.
    const bool overlay = m_rejectionCounts && (live || (step.Final && m_showRejected));
    // The stack's own picture can stand in only for an unstretched, untinted final step. At any
    // other level, or with the overlay on, the step's preview must be drawn.
    const bool useShown = step.Final && level == 0 && !m_needs.StackPicture().isNull() && !overlay;
    std::optional<BuildUpStep> single;
    // The wipe makes sense only if both details show the same area. After the focus moved during a
    // run the first step may lie elsewhere; then no one-frame detail is made and CropWipeVisible
    // turns false.
    if (m_compare && CropOf(m_steps.front()) == CropOf(step)) {
        single = m_steps.front();
    }
    // A step whose preview the budget dropped shows the nearest kept one.
    BuildUpStep drawn = step;
    if (!drawn.Preview) {
        const int kept = BuildUpPreviewBudget::NearestWithPreview(m_steps, index);
        if (kept >= 0) {
            const BuildUpStep& other = m_steps[static_cast<std::size_t>(kept)];
            // Width and height must come along with the borrowed preview, because its pixel count
            // is derived from them. The detail remains the step's own.
            drawn.Preview = other.Preview;
            drawn.Width = other.Width;
            drawn.Height = other.Height;
        }
    }
    // What the overlay needs, gathered on the UI thread so that the pool never reads the panel's
    // members. The count maps are shared and the cell masks copied, since OnRejectionStep changes
    // the mask in place.
    struct Tints {
        std::shared_ptr<const std::vector<int>> Counts{};
        std::shared_ptr<const std::vector<int>> Strong{};
        int Bin = 1;
        std::vector<std::uint8_t> Cells{};
        std::vector<std::uint8_t> StrongCells{};
    };
    std::optional<Tints> tints;
    if (overlay) {
        tints.emplace();
        tints->Counts = m_rejectionCounts;
        if (live) {
            tints->Strong = m_lastRejection->Map;
        }
        tints->Bin = live ? m_lastRejection->Bin : m_rejectionBin;
        // Marks collected for another area would tint the wrong places, so they are used only if
        // their rectangle is exactly this step's detail.
        if (!m_rejectionCropMask.empty() && m_rejectionCropRect == CropOf(step)) {
            tints->Cells = m_rejectionCropMask;
            if (live && m_lastRejection->CropMap->size() == m_rejectionCropMask.size()) {
                tints->StrongCells = *m_lastRejection->CropMap;
            }
        }
    }
    // Cleared only by the newest render's callback or by ClearBuildUp, so IsBusy stays true while
    // a newer render replaces an older one.
    m_rendering = true;
    // The work captures copies and no pointer to the panel; night vision is captured by address
    // and must live until the render is over.
    m_needs.Runner.Start<Rendered>(
        [drawn = std::move(drawn), single = std::move(single), tints = std::move(tints), useShown, level,
         night = &m_needs.Night](std::stop_token) {
            Rendered rendered{.UseStackPicture = useShown};
            try {
                if (single) {
                    rendered.SingleCrop = Bitmap(BuildUpStretch::RenderCrop(*single, level), single->CropWidth,
                                                 single->CropHeight, *night);
                }
                const auto pixelCount = static_cast<std::size_t>(drawn.Width) * static_cast<std::size_t>(drawn.Height);
                // A missing preview, or one shorter than width times height times channels, leaves
                // the picture null while the detail is still drawn.
                if (!useShown && drawn.Preview && drawn.Preview->size() >= pixelCount * drawn.Channels) {
                    std::vector<std::uint8_t> picture = BuildUpStretch::RenderPreview(drawn, level);
                    // Counts and preview pixels are paired one to one, so a preview of another
                    // size goes without tint.
                    if (tints && tints->Counts->size() == pixelCount) {
                        RejectionOverlay::Picture(picture, *tints->Counts,
                                                  tints->Strong ? std::span<const int>(*tints->Strong)
                                                                : std::span<const int>(),
                                                  tints->Bin);
                    }
                    rendered.Picture = Bitmap(std::move(picture), drawn.Width, drawn.Height, *night);
                }
                // Drawn even when the stack's own picture serves as the whole picture, because the
                // detail has no such substitute.
                std::vector<std::uint8_t> crop = BuildUpStretch::RenderCrop(drawn, level);
                const auto cropCount =
                    static_cast<std::size_t>(drawn.CropWidth) * static_cast<std::size_t>(drawn.CropHeight);
                if (tints && tints->Cells.size() == cropCount) {
                    RejectionOverlay::Crop(crop, tints->Cells, tints->StrongCells);
                }
                rendered.Crop = Bitmap(std::move(crop), drawn.CropWidth, drawn.CropHeight, *night);
                rendered.Drawn = true;
            } catch (const std::invalid_argument&) {
                // A step that cannot be drawn (no curves, a short crop) is not shown.
            } catch (const std::out_of_range&) {
            }
            return rendered;
        },
        [this, generation, index](Outcome<Rendered> outcome) {
            // A newer render owns the flags and pictures now, so this one must not touch them, not
            // even m_rendering.
            if (generation != m_renderGeneration) {
                return;
            }
            m_rendering = false;
            // If the step could not be drawn, the pictures already on screen stay.
            if (outcome.HasValue() && outcome.Value().Drawn && m_visible &&
                index < static_cast<int>(m_steps.size())) {
                Publish(outcome.Value(), m_steps[static_cast<std::size_t>(index)]);
            }
            // A re-make may still be running; its own end then leads to the signal.
            if (!IsBusy()) {
                emit Idle();
            }
        });
}

// A null picture tells the viewer to show the stack's own, which is why PictureShown tests for it.
// The marker is set together with the detail so that both describe the same area.
void BuildUpPanel::Publish(const Rendered& rendered, const BuildUpStep& step) {
    m_crop = rendered.Crop;
    m_singleCrop = rendered.SingleCrop;
    m_picture = rendered.UseStackPicture ? QImage() : rendered.Picture;
    SetMarkerFrom(CropOf(step), step);
    emit PicturesChanged();
}

// Turns a rectangle in stack pixels into fractions, which fit the picture at any display size. In
// a stack 6000 wide, a detail at X 2700 with width 600 spans 0.45 to 0.55. Without a known size
// the previous marker stays.
void BuildUpPanel::SetMarkerFrom(const StackResult::Region& rect, const BuildUpStep& step) {
    if (step.SensorWidth <= 0 || step.SensorHeight <= 0) {
        return;
    }
    const double width = step.SensorWidth;
    const double height = step.SensorHeight;
    m_marker = Marker{.U0 = rect.X / width,
                      .V0 = rect.Y / height,
                      .U1 = (rect.X + rect.Width) / width,
                      .V1 = (rect.Y + rect.Height) / height};
    emit MarkerChanged();
}

// While a stack runs only the slider value changes and the newest step stays on screen. In the
// replay 3.4 rounds to step 3, which is index 2.
void BuildUpPanel::SetBuildUpIndex(double index) {
    if (m_index == index) {
        return;
    }
    m_index = index;
    emit StepsChanged();
    if (!m_needs.IsStacking()) {
        ShowStep(static_cast<int>(std::lround(index)) - 1);
    }
}

// The slider's step as a zero-based index, or -1 when there are none. It follows the slider and
// may differ from ShownIndex during a run.
int BuildUpPanel::BuildUpCurrent() const {
    return m_steps.empty() ? -1 : static_cast<int>(std::lround(m_index)) - 1;
}

// Built anew at every read, one point per step in order. A step without figures per channel gets
// an empty channel list.
QVariantList BuildUpPanel::BuildUpPoints() const {
    QVariantList points;
    for (const BuildUpStep& step : m_steps) {
        QVariantList channels;
        for (const double noise : step.ChannelNoise.value_or(std::vector<double>{})) {
            channels.append(noise);
        }
        points.append(QVariantMap{{QStringLiteral("Measured"), step.Noise},
                                  {QStringLiteral("Ideal"), step.IdealNoise},
                                  {QStringLiteral("Final"), step.Final},
                                  {QStringLiteral("Channels"), channels}});
    }
    return points;
}

QVariantList BuildUpPanel::BuildUpDrift() const {
    QVariantList points;
    for (const BuildUpStep& step : m_steps) {
        // The final step is left out, so five steps ending in a final one give five noise points
        // but four drift points.
        if (!step.Final) {
            points.append(QVariantMap{{QStringLiteral("X"), step.ShiftX},
                                      {QStringLiteral("Y"), step.ShiftY},
                                      {QStringLiteral("Rotation"), step.Rotation}});
        }
    }
    return points;
}

QVariantMap BuildUpPanel::CropMarkerMap() const {
    if (!m_marker) {
        return {};
    }
    return {{QStringLiteral("U0"), m_marker->U0},
            {QStringLiteral("V0"), m_marker->V0},
            {QStringLiteral("U1"), m_marker->U1},
            {QStringLiteral("V1"), m_marker->V1}};
}

// The one-frame detail is rendered only while comparing, so switching it on needs a new render.
void BuildUpPanel::SetBuildUpCompare(bool on) {
    if (Assign(m_compare, on)) {
        emit ControlsChanged();
        ShowStep(m_shownIndex);
    }
}

// Only the divider moves, so nothing is rendered again.
void BuildUpPanel::SetCropWipeWidth(double width) {
    if (Assign(m_wipeWidth, std::max(width, 0.0))) {
        emit ControlsChanged();
    }
}

// Out-of-range values are clamped before the comparison, so pushing past the end of the slider
// causes no redraw.
void BuildUpPanel::SetBuildUpStretchValue(double value) {
    if (Assign(m_stretch, std::clamp(value, 0.0, 2.0))) {
        emit ControlsChanged();
        ShowStep(m_shownIndex);
    }
}

// Rounds the same way as ShowStep, so the name matches the level that is drawn.
QString BuildUpPanel::BuildUpStretchName() const {
    return QString::fromUtf8(BuildUpStretch::Name(static_cast<int>(std::lround(m_stretch))).data());
}

std::optional<double> BuildUpPanel::DefaultOf(const QString& name) const {
    return name == QStringLiteral("BuildUpStretchValue") ? std::optional(0.0) : std::nullopt;
}

void BuildUpPanel::SetBuildUpShowRejected(bool on) {
    if (Assign(m_showRejected, on)) {
        emit ControlsChanged();
        ShowStep(m_shownIndex);
    }
}

// Maps the click to a stack pixel. In a stack 6000 wide, u = 0.25 gives 1500, and u = 1 would give
// 6000 but is held at 5999, the last column.
void BuildUpPanel::SetBuildUpFocus(double u, double v) {
    if (!m_visible || m_steps.empty() || m_steps.back().SensorWidth <= 0) {
        return;
    }
    const BuildUpStep& newest = m_steps.back();
    const int x = std::clamp(static_cast<int>(newest.SensorWidth * u), 0, newest.SensorWidth - 1);
    // The width was checked above but the height was not; std::clamp needs an upper bound that is
    // not below the lower one.
    const int y = std::clamp(static_cast<int>(newest.SensorHeight * v), 0, std::max(newest.SensorHeight - 1, 0));
    m_focus->Set({x, y});
    const BuildUpFocus::Point focus = m_focus->Get();
    // Moves the marker at once, as the answer to the click; the detail itself follows later.
    SetMarkerFrom(BuildUpTexts::FocusRect(newest, focus.X, focus.Y), newest);
    // During a run the earlier steps keep their old area, and Finish brings them into line.
    if (!m_needs.IsStacking()) {
        RemakeCrops();
    }
}

void BuildUpPanel::CropToMiddle() {
    if (m_steps.empty()) {
        return;
    }
    m_focus->Set({-1, -1});
    SetMarkerFrom(BuildUpTexts::FocusRect(m_steps.back(), -1, -1), m_steps.back());
    if (!m_needs.IsStacking()) {
        RemakeCrops();
    }
}

// The inputs are stored before anything else because RemakeCrops does nothing without them. A run
// that reported no steps just hides the panel.
void BuildUpPanel::Finish(BuildUpRemake::Inputs inputs) {
    m_remakeInputs = std::move(inputs);
    if (m_steps.empty()) {
        SetVisible(false);
        return;
    }
    m_index = static_cast<double>(m_steps.size());
    m_picture = QImage();
    emit StepsChanged();
    emit PicturesChanged();
    emit ControlsChanged(); // the finished stack may show what was left out
    const BuildUpFocus::Point focus = m_focus->Get();
    const StackResult::Region rect = BuildUpTexts::FocusRect(m_steps.back(), focus.X, focus.Y);
    // A single step whose detail starts elsewhere is enough to re-make them all, so that the
    // replay does not jump between areas.
    const bool moved = std::ranges::any_of(
        m_steps, [&rect](const BuildUpStep& step) { return step.CropX != rect.X || step.CropY != rect.Y; });
    if (moved) {
        RemakeCrops();
    } else {
        ShowStep(static_cast<int>(m_steps.size()) - 1);
    }
}

// Cuts the detail of every step again around the current focus. It runs on the pool with copies of
// the inputs and the rectangle, and the steps are changed only in the callback. A newer call stops
// the older one.
void BuildUpPanel::RemakeCrops() {
    if (m_steps.empty() || !m_remakeInputs) {
        return;
    }
    if (m_remakeInputs->Frames.empty()) {
        m_text = QStringLiteral("The detail of a stack over several nights stays where it was made.");
        emit TextsChanged();
        return;
    }
    const BuildUpFocus::Point focus = m_focus->Get();
    const StackResult::Region rect = BuildUpTexts::FocusRect(m_steps.back(), focus.X, focus.Y);
    // Every detail already starts at this place, so a redraw is enough.
    if (std::ranges::all_of(m_steps,
                            [&rect](const BuildUpStep& step) { return step.CropX == rect.X && step.CropY == rect.Y; })) {
        ShowStep(m_shownIndex);
        return;
    }
    if (m_remake) {
        m_remake->request_stop();
    }
    // Serves as stop signal and as identity: the callback holds the same pointer and is current
    // only while m_remake still equals it.
    auto remake = std::make_shared<std::stop_source>();
    m_remake = remake;
    m_remaking = true;
    m_text = QStringLiteral("Re-making the detail for this area…");
    emit TextsChanged();
    m_needs.Runner.Start<BuildUpRemake::Remade>(
        [inputs = *m_remakeInputs, rect](std::stop_token stop) { return BuildUpRemake::Run(inputs, rect, stop); },
        [this, remake, rect](Outcome<BuildUpRemake::Remade> outcome) {
            const bool current = m_remake == remake;
            if (current) {
                m_remaking = false;
                m_remake.reset();
            }
            // A superseded or stopped re-make leaves the steps alone. The busy flag was cleared
            // above only if this one was current, as otherwise it belongs to the newer one.
            if (!current || outcome.IsCancelled() || remake->stop_requested()) {
                emit TextsChanged();
                return;
            }
            if (outcome.IsFailed()) {
                m_text = QStringLiteral("Could not re-make the detail: ") + QString::fromStdString(outcome.Error());
                emit TextsChanged();
                // No render follows a failure, so the signal has to come from here; after a
                // success the render started by ShowStep sends it.
                if (!IsBusy()) {
                    emit Idle();
                }
                return;
            }
            const BuildUpRemake::Remade& remade = outcome.Value();
            if (remade.Fits) {
                // The new crops are in the order of the non-final steps, and the final one comes
                // separately. With steps A, B and a final one, A takes crop 0, B takes crop 1 and
                // the last takes Final. A step with no new crop keeps its old one and its old
                // rectangle.
                std::size_t next = 0;
                for (BuildUpStep& step : m_steps) {
                    const std::vector<std::uint16_t>* crop = nullptr;
                    if (step.Final) {
                        crop = remade.Final ? &*remade.Final : nullptr;
                    } else if (next < remade.Crops.size()) {
                        crop = &remade.Crops[next++];
                    }
                    if (crop != nullptr) {
                        // A new buffer replaces the old one instead of being written into it, so a
                        // render that shares the old detail is not disturbed.
                        step.Crop = std::make_shared<const std::vector<std::uint16_t>>(*crop);
                        step.CropX = rect.X;
                        step.CropY = rect.Y;
                        step.CropWidth = rect.Width;
                        step.CropHeight = rect.Height;
                    }
                }
            }
            emit TextsChanged();
            // Also puts the step's description back in place of the re-making message.
            ShowStep(m_shownIndex);
        },
        remake->get_token());
}

// Refused during a run, whose reports still need the steps.
void BuildUpPanel::CloseBuildUp() {
    if (m_needs.IsStacking()) {
        return;
    }
    ClearBuildUp();
}

// Returns the panel to its empty state. The compare switch, the wipe width and the stretch are
// left as they are, so the user's choices carry over to the next run.
void BuildUpPanel::ClearBuildUp() {
    if (m_remake) {
        m_remake->request_stop();
        // With the pointer gone, the stopped re-make's callback finds itself no longer current and
        // changes nothing.
        m_remake.reset();
    }
    // Renders still on the pool become outdated and cannot bring back pictures of the cleared
    // steps.
    ++m_renderGeneration;
    m_rendering = false;
    m_steps.clear();
    m_remakeInputs.reset();
    m_picture = QImage();
    m_shownIndex = -1;
    m_index = 0;
    m_crop = QImage();
    m_singleCrop = QImage();
    m_marker.reset();
    m_text.clear();
    m_cleaner.clear();
    m_cleanerTip.clear();
    m_starsGain.clear();
    m_stars.clear();
    m_exposure.clear();
    m_stackLabel.clear();
    m_pass.clear();
    m_passProgress.clear();
    m_passRejection.clear();
    m_passTip.clear();
    m_remaking = false;
    m_rejectionCounts.reset();
    m_rejectionCropMask.clear();
    m_rejectionCropRect = {};
    m_lastRejection.reset();
    m_showRejected = false;
    // Comes after the fields are emptied, so whoever reacts to the signals already reads the
    // cleared state.
    SetVisible(false);
    emit TextsChanged();
    emit PicturesChanged();
    emit StepsChanged();
    emit MarkerChanged();
    emit ControlsChanged();
}

std::vector<BuildUpPanel::StepFacts> BuildUpPanel::Facts() const {
    std::vector<StepFacts> facts;
    for (const BuildUpStep& step : m_steps) {
        facts.push_back({.Added = step.Added,
                         .Final = step.Final,
                         .Noise = step.Noise,
                         .SingleNoise = step.SingleNoise,
                         .IdealNoise = step.IdealNoise,
                         .Stars = step.Stars,
                         .Crop = CropOf(step),
                         .HasPreview = step.Preview != nullptr});
    }
    return facts;
}

std::int64_t BuildUpPanel::KeptPreviewBytes() const {
    return BuildUpPreviewBudget::KeptBytes(m_steps);
}

} // namespace halvorn::app
