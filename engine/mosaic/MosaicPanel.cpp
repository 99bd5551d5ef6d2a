/*
 * Gives a panel the names used in messages, the reason it cannot be placed, and the mapping
 * between sky-projected and refined canvas positions. It also moves the eight trim values between
 * panels and stored records. Export keys each record by the panel's place in the list and import
 * matches on it, so both calls need the panels in the same order.
 */
#include "mosaic/MosaicPanel.h"

#include "common/AsciiCase.h"

#include <cmath>
#include <filesystem>

namespace halvorn {

namespace {

// Slider noise below this is no trim: the mosaic window's sliders never land exactly on neutral.
constexpr double TrimTolerance = 1e-4;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// An empty text is blank too, since the search then finds nothing.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

} // namespace

std::string_view PanelPlateSourceName(PanelPlateSource source) {
    switch (source) {
    case PanelPlateSource::Header:
        return "header";
    case PanelPlateSource::Solved:
        return "solved";
    case PanelPlateSource::Neighbour:
        return "neighbour";
    // None and a value outside the enum both leave the switch, so every input gets a text.
    case PanelPlateSource::None:
        break;
    }
    return "none";
}

std::optional<std::string> MosaicPanel::WhyNotPlaceable() const {
    // Tested before the solution, so a panel lacking both is reported as having no data.
    if (!HasData) {
        return "it holds no pixels with data";
    }
    if (IsSolved()) {
        return std::nullopt;
    }
    if (SolveTried) {
        return "no sky solution: the star database found none, and it shares too few stars with a placed panel";
    }
    return "no sky solution: none in its file, no star database to find one, and too few stars shared with a placed "
           "panel";
}

std::string MosaicPanel::Name(std::size_t number) const {
    if (!IsBlank(Label)) {
        return Label;
    }
    // A path that is empty or ends in a separator has no file name, which leads to the numbered
    // form.
    const std::string file = std::filesystem::path(Path).filename().string();
    return IsBlank(file) ? "panel " + std::to_string(number) : file;
}

double MosaicPanel::ExposurePerFrame() const {
    return FrameCount > 0 && TotalExposure > 0 ? TotalExposure / FrameCount : 0;
}

bool MosaicPanel::HasManualTrim() const {
    // These seven are neutral at 0; saturation is neutral at 1 and is measured from there below.
    for (const double value : {Brightness, Contrast, Background, TiltY, TiltX, RedCyan, BlueYellow}) {
        if (std::abs(value) > TrimTolerance) {
            return true;
        }
    }
    return std::abs(Saturation - 1) > TrimTolerance;
}

void MosaicPanel::ResetTrim() {
    // A default-built trim is the neutral one, so the neutral values are defined only by that
    // struct's initialisers.
    ApplyPanelTrim(MosaicPanelTrim{});
}

std::string MosaicPanel::LabelOrPath() const {
    return IsBlank(Label) ? Path : Label;
}

MosaicPanelTrim MosaicPanel::ToPanelTrim(int index) const {
    // The index counts from 0, unlike the number passed to Name: index 2 with label "M31 R" gives
    // "#2:M31 R".
    return MosaicPanelTrim{.Key = "#" + std::to_string(index) + ":" + LabelOrPath(),
                           .Brightness = Brightness,
                           .Contrast = Contrast,
                           .Background = Background,
                           .TiltY = TiltY,
                           .TiltX = TiltX,
                           .RedCyan = RedCyan,
                           .BlueYellow = BlueYellow,
                           .Saturation = Saturation};
}

void MosaicPanel::ApplyPanelTrim(const MosaicPanelTrim& trim) {
    Brightness = trim.Brightness;
    Contrast = trim.Contrast;
    Background = trim.Background;
    TiltY = trim.TiltY;
    TiltX = trim.TiltX;
    RedCyan = trim.RedCyan;
    BlueYellow = trim.BlueYellow;
    Saturation = trim.Saturation;
}

std::vector<MosaicPanelTrim> MosaicPanel::ExportPanelTrims(std::span<const std::shared_ptr<MosaicPanel>> panels) {
    std::vector<MosaicPanelTrim> trims;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // Skipped panels still use up their index, so a trim on the third panel alone is keyed
        // "#2:...".
        if (panels[i]->HasManualTrim()) {
            trims.push_back(panels[i]->ToPanelTrim(static_cast<int>(i)));
        }
    }
    return trims;
}

void MosaicPanel::ImportPanelTrims(std::span<const std::shared_ptr<MosaicPanel>> panels,
                                   const std::optional<std::vector<MosaicPanelTrim>>& trims) {
    // Done before the early return, so importing none or an empty list clears all trims.
    for (const std::shared_ptr<MosaicPanel>& panel : panels) {
        panel->ResetTrim();
    }
    if (!trims || trims->empty()) {
        return;
    }
    for (std::size_t i = 0; i < panels.size(); ++i) {
        MosaicPanel& panel = *panels[i];
        const std::string position = "#" + std::to_string(i);
        // The colon keeps panel 1 from taking a key such as "#12:...".
        const std::string positioned = position + ":";
        const std::string full = positioned + panel.LabelOrPath();
        // The first matching trim in list order wins, even if a later one names the panel more
        // exactly.
        for (const MosaicPanelTrim& trim : *trims) {
            const std::string_view key = trim.Key;
            // The prefix test lets a stored "#1:old" still reach panel 1 after its label has
            // changed.
            if (EqualsIgnoringCase(key, full) || EqualsIgnoringCase(key, panel.Label) ||
                EqualsIgnoringCase(key, panel.Path) || EqualsIgnoringCase(key, position) ||
                StartsWithIgnoringCase(key, positioned)) {
                panel.ApplyPanelTrim(trim);
                break;
            }
        }
    }
}

PixelPoint MosaicPanel::ApplyCanvasRefinement(double x, double y) const {
    const PixelPoint refined = CanvasRefinement.Apply(x, y);
    return Distortion.ApplyForward(refined.X, refined.Y);
}

PixelPoint MosaicPanel::InverseCanvasRefinement(double x, double y) const {
    // The distortion was applied last on the way forward, so it must come off first.
    const PixelPoint undistorted = Distortion.ApplyInverse(x, y);
    return CanvasRefinement.Inverse().Apply(undistorted);
}

} // namespace halvorn
