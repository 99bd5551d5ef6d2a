#pragma once

#include "mosaic/MosaicPanel.h"
#include "pictures/FitsImage.h"
#include "pictures/PictureDecoder.h"
#include "process/StatusReceivers.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace halvorn {

class PictureSolver;

namespace MosaicStitcher {

// What reading panels needs from the program: its decoder of ordinary pictures and its plate solver, either of
// which may be missing (an ordinary picture then fails to decode; an unsolved panel waits for a neighbour).
struct PanelSources {
    PictureDecoder Pictures;
    const PictureSolver* Solver = nullptr; // optional
    // The pixels read to load a panel are kept for its first LoadPlanes, which takes them: for a caller that stitches
    // right after loading, so each panel is read once. Otherwise every load reads the file.
    bool KeepPixels = false;
};

// Reads one stack as a panel: its isolated stars, its sky solution (from the header, else solved), the stacker's
// well-covered rectangle, frame count, exposure, noise and a label ("OBJECT · FILTER" unless one is given). The
// pixels are not kept unless the sources ask for it; the panel's loader reads the balanced planes again when they are
// needed. Throws what the
// reader throws, and InvalidData "The picture could not be decoded." for an ordinary picture nothing decodes.
std::shared_ptr<MosaicPanel> LoadPanelFromFile(const std::filesystem::path& path, const PanelSources& sources,
                                               const StatusReceiver& status, const std::optional<std::string>& label);

// The picture of a panel file: an ordinary picture through the decoder, anything else through the FITS reader.
FitsImage ReadPanelImage(const std::filesystem::path& path, const PictureDecoder& pictures);

// A panel's planes (one or three) with their empty borders masked and, for a colour stack with stored gains, the
// gains applied about each channel's sky and the channels moved onto the green sky.
PanelPlanes ReadBalancedPlanes(const std::filesystem::path& path, const PictureDecoder& pictures);

// Empty pixels (0 or not finite) joined to the picture's edge through other empty pixels become NaN, and so does
// every other non-finite pixel; a zero hole inside the picture stays 0.
void MaskEmptyBorder(std::span<float> plane, int width, int height);

} // namespace MosaicStitcher
} // namespace halvorn
