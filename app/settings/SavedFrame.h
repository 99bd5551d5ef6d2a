#pragma once

#include <string>

namespace halvorn::app {

// The picture editor's last picture-frame decoration and annotation settings. Colours are "RRGGBB" texts from the
// editor's palette; sizes and opacities are factors (the editor holds them to its ranges when it loads them).
struct SavedFrame {
    std::string Style{};              // frame style by name ("Gallery", "Museum", ...); another text: the first
    std::string TitleFont{};          // font family of the title, used while installed
    std::string SubtitleFont{};       // font family of the subtitle
    std::string FrameHex{};           // colour of the frame
    std::string LineHex{};            // colour of the frame's line
    std::string TextHex{};            // colour of the frame's text
    double TextSize = 1;              // title and second line size factor, 0.5 to 2
    double BorderWidth = 1;           // frame width factor, 0 to 2.5
    int Align = 1;                    // title alignment: 0 left, 1 centre, 2 right
    bool SpacedTitle = true;          // title in spaced capitals
    bool NotesObjects = true;         // annotations name the catalogue objects
    bool NotesStars = true;           // annotations name the named stars
    bool NotesConstellations = false; // annotations draw the constellations
    bool NotesGrid = false;           // annotations draw the RA/Dec grid
    bool NotesCompass = true;         // annotations draw the compass
    bool NotesScaleBar = true;        // annotations draw the scale bar
    double NotesDensity = 0.7;        // how many objects and stars are named, 0.1 to 1
    std::string NotesFont{};          // font family of the annotations
    double NotesTextSize = 1;         // annotation text size factor, 0.5 to 2
    std::string NotesMarkHex{};       // colour of annotation marks; empty: the editor's default
    std::string NotesTextHex{};       // colour of annotation text; empty: the editor's default
    bool NotesByKind = false;         // marks coloured by kind of object
    bool NotesSpaced = true;          // annotation names in spaced capitals
    bool LogoOn = false;              // draw the user's logo (when the file exists)
    std::string LogoPath{};           // the logo picture file
    std::string LogoPlace{};          // where the logo goes, by name ("BottomRight", ...); another text: the first
    double LogoSize = 10;             // the logo's longer side, percent of the picture's long side, 2 to 30
    double LogoOpacity = 0.9;         // logo opacity, 0.1 to 1

    bool operator==(const SavedFrame&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
