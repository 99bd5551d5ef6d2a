#pragma once

#include "common/NumberCulture.h"
#include "edit/AutoCropBounds.h"
#include "edit/CropOptions.h"

#include <functional>
#include <optional>
#include <string>

namespace halvorn::app {

// The crop tool's box, without Qt: the box the user asked for (the base) and the box shown, which is the base
// fitted into the picture at the current rotation, so that turning the box back undoes the shrinking a larger
// angle needed. Aspect choices, the quick boxes (inset, auto-trim, full frame), the box's quarter turns, its
// summary and whether it can be applied. Picture pixels and degrees (clockwise on screen) throughout; "rounded" is
// to the nearest whole number, halves to even.
class CropBox {
public:
    using Box = CropOptions::Box;
    // The picture's clean area (without the stacking borders), asked for only when a trim needs it.
    using CleanArea = std::function<AutoCropBounds()>;

    static constexpr int SmallestSide = CropOptions::SmallestSide;
    // Below this the box counts as unturned.
    static constexpr double NoTurn = 1e-4;
    // The box's angle shows, and the summary names it, above this.
    static constexpr double ShownTurn = 0.05;
    // An applied crop turns the picture from this angle up.
    static constexpr double AppliedTurn = 0.001;

    // Degrees into (-180, 180], in tenths.
    static double NormalizeAngle(double degrees);
    static bool HasSize(const Box& box) { return box.Width > 0 && box.Height > 0; }
    // The box turned by the angle lies inside a picture of that size, within 1.5 pixels.
    static bool IsValid(const Box& box, double angleDeg, int width, int height);

    explicit CropBox(CleanArea cleanArea = {}) : m_cleanArea(std::move(cleanArea)) {}

    // A new picture size (after an operation); the box is left for the caller to set.
    void SetPictureSize(int width, int height);
    int PictureWidth() const { return m_width; }
    int PictureHeight() const { return m_height; }
    Box WholePicture() const { return {0, 0, static_cast<double>(m_width), static_cast<double>(m_height)}; }

    bool Cropping() const { return m_cropping; }
    // Turning the tool on proposes a box when the one there does not fit the picture at its angle.
    void SetCropping(bool cropping);
    const Box& Selection() const { return m_selection; }
    // A box from outside (a drag on the canvas, a script): with a size it becomes the wanted box.
    void SetSelection(const Box& box);
    const Box& Base() const { return m_base; }
    bool Turned() const { return m_turned; }
    double Rotation() const { return m_rotation; }
    // The box turned to the angle, refitted from the wanted box; a turn with the tool off turns the tool on.
    void SetRotation(double degrees);
    bool HasRotation() const;
    int AspectIndex() const { return m_aspectIndex; }
    // Width / height of the chosen aspect; 0 is free.
    double AspectRatio() const;
    // The largest box of the aspect inside the current one, centred on it.
    void SetAspectIndex(int index);

    // The clean area, or a default inset of a thirty-second when there is no border to trim, fitted at the angle.
    void AutoTrim();
    // The whole picture, unturned, of its own aspect.
    void FullFrame();
    // The picture less the percentage on each side, unturned, of its own aspect.
    void Inset(double percent);
    // A quarter turn of the box (-90 or 90): its footprint stays while its own axes turn.
    void TurnBy90(double degrees);

    // "4000 × 2500 px · +2.5°", "4000 × 2500 px  at (120, 80)", or the picture's size without a box.
    std::string Summary(const NumberCulture& culture) const;
    // An applied crop would change something (the caller adds that no operation runs).
    bool CanApply() const;

    // What applying the crop does: the size, the centre and the angle, or nothing for the whole picture unturned.
    struct Plan {
        int Width = 0;
        int Height = 0;
        double CentreX = 0;
        double CentreY = 0;
        double Angle = 0;
        bool Turned = false;
        bool operator==(const Plan&) const = default;
    };
    std::optional<Plan> ApplyPlan() const;
    // After a crop to width × height: the tool off, unturned, the box the whole new picture.
    void Cropped(int width, int height);
    // After a turn, mirror, flip or straightening to width × height: as a crop, and the aspect back to free.
    void Reoriented(int width, int height);

private:
    void RunCroppingRule();
    void RunRotationRule();
    void FitSelection(const Box& box, const Box& bounds);

    CleanArea m_cleanArea;
    int m_width = 0;
    int m_height = 0;
    bool m_cropping = false;
    Box m_selection;
    Box m_base;
    bool m_turned = false;
    double m_rotation = 0;
    int m_aspectIndex = 1;
};

} // namespace halvorn::app
