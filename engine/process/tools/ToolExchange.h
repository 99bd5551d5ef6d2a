#pragma once

#include "pictures/FitsImage.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// How a picture travels to an outside sharpening, noise-reduction or star-removal program and back: its values
// mapped into 0..1 (the smallest finite value lifted to 0 when it is negative, the largest, or the reference peak
// when that is larger, at 1), and the program's result file read back after its size has been checked.
struct ToolExchange {
    double Offset = 0; // added to every value before scaling
    double Range = 1;  // the values' span, offset included; 1 when there is none
    float Scale = 1;   // 1 / Range, as the Part's single-precision factor

    // The mapping of these planes; the reference peak (0 for none) is a lower bound for the largest value.
    static ToolExchange Of(std::span<const std::span<const float>> planes, double referencePeak);

    // (value + Offset) x Scale, clamped to 0..1.
    float Scaled(double value) const;

    // The file a tool wrote (its three colour planes, else its data plane) after its size and plane count were
    // checked from the header and again after reading; `wrongSize` is the message of a mismatch. A file that is
    // missing, unreadable or not a picture fails with a sentence naming the tool (`tool`, "GraXpert") and what the
    // file should have been (`what`, "result").
    static FitsImage ReadResult(const std::filesystem::path& path, int width, int height, std::size_t planeCount,
                                std::string_view tool, std::string_view what, const std::string& wrongSize);

    // Refuses what a tool gave back when it holds no number at all (every sample not finite) or, with `sent`
    // given, when it is the very picture the tool was sent: the tool did not do its work, and taking it would
    // hand the user their own picture back without a word.
    static void RequireWorkDone(std::span<const std::span<float>> got, std::span<const std::span<const float>> sent,
                                std::string_view tool, std::string_view what);

    // The planes of a picture the reader gave back.
    static std::vector<std::span<float>> PlanesOf(FitsImage& image);
};

} // namespace halvorn
