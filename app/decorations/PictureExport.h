#pragma once

#include <QImage>
#include <QString>

#include <filesystem>

namespace halvorn::app {

class NightVision;
struct SkyNotes;

// The picture the viewer shows, saved or copied as shown: the picture with its sky annotations and, when there are
// annotations, a small signature, laid out as on a picture at most 1600 units wide and drawn into the picture's own
// pixels, so that a wider picture keeps every pixel while its labels grow with it. Qt Gui only: the window, the
// headless driver and the pool draw alike.
class PictureExport {
public:
    PictureExport() = delete;

    // The widest layout the annotations and the signature are placed on, in layout units.
    static constexpr int MaximumLayoutWidth = 1600;

    // min(width, 1600): the layout width of a picture that many pixels wide.
    static int LayoutWidth(int width);
    // Pixels per layout unit: width / LayoutWidth(width), 1 up to 1600 pixels.
    static double PixelsPerUnit(int width);

    // Whether the notes draw anything: objects, stars, constellations or grid lines.
    static bool HasAnnotations(const SkyNotes* notes);

    // A new opaque picture of the picture's pixel size: the picture, the notes drawn over it (none: no notes) and
    // the signature when the notes have annotations; the signature's colours pass through night vision, as every
    // colour drawn on screen does. A picture without pixels gives a picture without pixels.
    static QImage RenderAnnotated(const QImage& picture, const SkyNotes* notes, const NightVision& night);

    // The extension, in any letter case, is ".png" / ".wcs".
    static bool IsWcs(const std::filesystem::path& path);

    // Writes a rendered picture in the format its name's extension says (PictureFile; PNG at 8 bits a sample, as
    // drawn), through "<path>.part" and a rename: a failure leaves no partial file and keeps an earlier one.
    // Throws as PictureFile::Save.
    static void Write(const QImage& picture, const std::filesystem::path& path);
};

} // namespace halvorn::app
