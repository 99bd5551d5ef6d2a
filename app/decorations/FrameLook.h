#pragma once

#include "decorations/FrameLogo.h"
#include "decorations/SkyNotes.h"

#include <optional>
#include <string>

namespace halvorn::app {

// How a finished picture is framed. Every style but Overlay adds margins around the picture; Overlay draws on it.
enum class FrameStyle { Gallery, Museum, Instant, Caption, Overlay };

// The member name of a style, as the settings file stores it.
const char* MemberName(FrameStyle style);

// Everything a frame draws: style, the two text lines with their fonts, colours ("RRGGBB"), sizes and the logo.
struct FrameLook {
    FrameStyle Style = FrameStyle::Gallery;
    std::string Title{};        // first line, trimmed before use
    std::string Subtitle{};     // second line, trimmed before use
    std::string TitleFont{};    // empty: the first installed family of the serif list
    std::string SubtitleFont{}; // empty: the first installed family of the sans list
    std::string FrameHex{};
    std::string LineHex{};
    std::string TextHex{};
    double TextSize = 1;    // used within 0.3 .. 3
    double BorderWidth = 1; // used within 0 .. 3 for the margins; the keyline's inset on the picture
    int Align = 1;          // 0 left, 1 centre, 2 right
    bool SpacedTitle = true;
    std::optional<SkyNotes> Notes{}; // drawn on the picture
    std::optional<FrameLogo> Logo{};

    // The trimmed title or second line is not empty.
    bool HasText() const;
    // Doubles compare equal when both are the same number or both are not numbers.
    bool operator==(const FrameLook& other) const;
    std::string ToString() const;
};

} // namespace halvorn::app
