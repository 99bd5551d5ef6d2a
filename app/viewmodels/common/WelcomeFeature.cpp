/*
 * Holds the fixed texts, colours and icons of the welcome cards and turns them into the values the
 * panel shows. A table local to this file, built on first use and constant from then on, keeps
 * each card with its colour as text. All walks the table in order, parses each colour, passes it
 * through the caller's night vision and copies the other fields unchanged, so the tint is the one
 * part that depends on the caller. ToString writes a finished card out as text and does not touch
 * the table.
 */
#include "viewmodels/common/WelcomeFeature.h"

#include "services/NightVision.h"

namespace halvorn::app {
namespace {

using namespace Qt::StringLiterals;

// A card as the table stores it, before night vision. The entries below fill it by position, and
// five of its six fields are plain strings, so two swapped texts (say Where and Icon) still
// compile and simply show in the wrong place. A new field belongs at the end, or every entry has
// to be reordered with it.
struct Card {
    QString Title;
    // Kept as "#RRGGBB" text and parsed anew in each call of All, because the colour that is shown
    // depends on the night vision passed in and cannot be fixed in a table that is built once.
    QString Colour;
    QString Brief;
    // Four paragraphs in each entry below. Nothing checks the count: an entry with three would
    // compile and be handed on with three.
    QStringList Details;
    QString Where;
    // Path data in the SVG manner: M moves, L draws a line, C a curve, A an arc, and Z closes the
    // shape. The end points in all the icons lie between 3 and 21 on both axes, so a new one drawn
    // on another scale would not match the rest in size.
    QString Icon;
};

// Gives out a reference to the one table, which lives until the program ends, so callers may loop
// over it or keep references into it without copying. The order of the entries is the order All
// returns.
const std::vector<Card>& Cards() {
    // A static local is built when the first call arrives, and the language makes that first build
    // happen once even if two threads call together. The texts contain characters such as … inside
    // u literals, so the source has to be compiled as UTF-8 for them to come out right.
    static const std::vector<Card> cards{
        {u"Frame screening"_s,
         u"#3FB950"_s,
         u"Scan a night of frames: each one is scored, and the bad ones are flagged with the reason."_s,
         {u"Every light frame is measured (stars, their size and shape, the sky, cloud) and compared with the rest of its session, so the same rules work for any telescope and any sky."_s,
          u"Trailed or double stars, soft focus, cloud, haze, moonlight and low altitude each get a tag on the frame. Press W or S to keep or reject a frame yourself."_s,
          u"Only the pixels are used, so frames from any capture program work. HFR, FWHM and eccentricity are measured the way N.I.N.A. does."_s,
          u"The contact sheet, table and night report show the whole night at a glance. Rejected frames are moved to a folder when you ask; nothing is ever deleted."_s},
         u"Choose a folder at the top and press Scan (Ctrl+Enter)."_s,
         u"M10,6 L20,6 M10,12 L20,12 M10,18 L20,18 M3.5,6 L5,7.5 L7.5,4.5 M3.5,12 L5,13.5 L7.5,10.5 M3.5,18 L5,19.5 L7.5,16.5"_s},
        {u"GPU stacker"_s,
         u"#4C8DFF"_s,
         u"Calibrated, aligned stacks in moments, to see what the night gave you."_s,
         {u"Stack a session's good frames, all of them, or each night. Frames are calibrated with your darks, flats and bias, lined up on their stars (a meridian flip is fine) and weighted by quality."_s,
          u"It runs on the graphics card (OpenCL) when there is one, and on the processor otherwise. The build-up shows the stack improving frame by frame."_s,
          u"Compare the good stack with the stack of all frames with Blink, Slider and Difference, and their FWHM, noise and SNR side by side, to see whether the rejects are worth keeping."_s,
          u"It is a quick preview with good defaults, not a replacement for PixInsight, Siril or APP."_s},
         u"Right-click a session, filter or target in the list on the left."_s,
         u"M12,4 L20,8.5 L12,13 L4,8.5 Z M4,12.5 L12,17 L20,12.5 M4,16 L12,20.5 L20,16"_s},
        {u"Workflows"_s,
         u"#A48BE6"_s,
         u"RGB, LRGB, HOO and SHO pictures processed step by step, from stacks to a finished picture."_s,
         {u"Right-click a target for a color picture: RGB or LRGB, HOO from Ha and OIII, SHO from SII, Ha and OIII. A filter without a stack is stacked first."_s,
          u"Workflows… offers the processing that suits the target's filters, as a chain of steps: remove the gradient, sharpen, take the stars out, reduce the noise, put the stars back."_s,
          u"Each step says what it does and why. Run all, or run up to one step and look at what it made; optional steps can be switched off, and a step can pause the run so you set it by eye."_s,
          u"Save a workflow's settings to use on another target. The result opens in the editor."_s},
         u"Workflows… beside Edit…, when a target has the filters for a color picture."_s,
         u"M4,4.5 L10,4.5 L10,10 L4,10 Z M14,14 L20,14 L20,19.5 L14,19.5 Z M10,7.25 L12,7.25 C13,7.25 13,16.75 14,16.75"_s},
        {u"Ha blending"_s,
         u"#E5484A"_s,
         u"Ha laid into the red of an RGB or LRGB picture, with the stars keeping their true colors."_s,
         {u"The Ha stack is lined up with the color picture and its stars are taken out, so only the nebulosity goes in."_s,
          u"The run pauses at the blend: a live preview follows the sliders for how much Ha goes into the red and into the brightness, and Show before compares."_s,
          u"The color picture's own stars go back over the result at the end."_s,
          u"HOO and SHO pictures can get the stars of the RGB picture in the same way."_s},
         u"Workflows… on a target with R, G, B and Ha stacks."_s,
         u"M4,12 A5,5 0 1 1 14,12 A5,5 0 1 1 4,12 Z M10,12 A5,5 0 1 1 20,12 A5,5 0 1 1 10,12 Z"_s},
        {u"RC-Astro tools"_s,
         u"#E3B341"_s,
         u"BlurXTerminator, NoiseXTerminator and StarXTerminator in the editor and the workflows."_s,
         {u"Sharpen (BlurXTerminator), Denoise (NoiseXTerminator) and Remove stars (StarXTerminator) run through RC-Astro's command-line program, on the linear data, with their own settings."_s,
          u"Remove stars splits the picture into a starless layer and a stars layer. Each is stretched on its own, and they are put back together with a screen blend."_s,
          u"In a workflow, Update preview runs a tool on the middle of the picture at full size, so you can judge its settings before the full run."_s,
          u"The tools are sold by RC-Astro and must be installed and licensed on this computer. Without them, the free StarNet2 and DeepSNR remove stars and noise; set them up in Settings."_s},
         u"Edit… or Workflows…; the path to RC-Astro can be set in Settings."_s,
         u"M10,3 C10.6,7.6 12.4,9.4 17,10 C12.4,10.6 10.6,12.4 10,17 C9.4,12.4 7.6,10.6 3,10 C7.6,9.4 9.4,7.6 10,3 Z M18,14 C18.3,16 18.9,16.7 21,17 C18.9,17.3 18.3,18 18,20 C17.7,18 17.1,17.3 15,17 C17.1,16.7 17.7,16 18,14 Z"_s},
        {u"Editor and gradients"_s,
         u"#5AAAD2"_s,
         u"Stretch, curves, color and gradient removal on your stacks and color pictures."_s,
         {u"Stretch sets how bright the sky is made and where black and white lie; Curves, Contrast, Saturation and SCNR do the rest."_s,
          u"Remove gradient takes out light pollution and vignetting with Veldrin's own sky fit, which needs nothing installed, or with GraXpert's AI model if you have GraXpert."_s,
          u"Every change is a step in the History: click one to go back to it, or use Undo and Redo."_s,
          u"Save the picture as JPEG, JPEG XL or 16-bit TIFF, or hand it to PixInsight or Siril."_s},
         u"Edit… beside Open with, when a stack or a color picture is on screen."_s,
         u"M4,4 L20,4 L20,20 L4,20 Z M4,17 C10,17 12,7 20,7"_s},
        {u"Plate solving and annotation"_s,
         u"#C0AEE8"_s,
         u"Names what is in the picture: constellations, galaxies, nebulae, clusters and stars."_s,
         {u"The stars in the picture are matched against a star database that comes with Veldrin, so the sky behind any frame is known."_s,
          u"Over 13,000 deep-sky objects are drawn: NGC, IC and Messier, Sharpless, Barnard, Lynds and more, with an RA/Dec grid and a compass."_s,
          u"It works on any picture, including a JPEG or PNG from a camera, and a landscape photo can have a horizon."_s,
          u"Save it as an image with the annotations, or save the sky solution as a .wcs file."_s},
         u"Annotate, over the picture."_s,
         u"M12,3.5 A8.5,8.5 0 1 1 11.99,3.5 M3.5,12 L20.5,12 M12,3.5 C8,8 8,16 12,20.5 M12,3.5 C16,8 16,16 12,20.5"_s},
        {u"Mosaic stitching"_s,
         u"#3CC4A8"_s,
         u"Several panels of a wide field stitched into one mosaic, without seams."_s,
         {u"Pick the panels from your targets (a panel without a stack is stacked first) or add stacked FITS and XISF files. Each panel is plate solved and placed on the sky."_s,
          u"The panels are matched in brightness and sky level where they overlap, and blended so the seams go while the stars stay sharp. A gnomonic projection suits most fields, a stereographic one a wide Milky Way."_s,
          u"Click a panel to fine-tune its brightness, sky, tilt and color by eye; Outline shows where it lies."_s,
          u"Workflows… on a mosaic's targets stacks, stitches and combines each filter for you. The mosaic opens in the editor."_s},
         u"Mosaic… beside Edit…, or right-click targets in the list."_s,
         u"M3,4 L12,4 L12,12 L3,12 Z M10,9 L21,9 L21,17 L10,17 Z M5,14 L13,14 L13,21 L5,21 Z"_s},
    };
    return cards;
}

} // namespace

// The placeholders are numbered in the order of the fields: %4 is the tint as NightVision writes
// it and %5 the paragraphs joined with a comma, which may also occur inside a paragraph. The
// result is therefore for reading and cannot be split back into fields.
QString WelcomeFeature::ToString() const {
    // One arg call with all six strings replaces them in a single pass. With six chained calls, a
    // "%2" inside a title would be taken for a placeholder and filled with the next text.
    return u"WelcomeFeature { Title = %1, Brief = %2, Icon = %3, Tint = %4, Details = [%5], Where = %6 }"_s.arg(
        Title, Brief, Icon, NightVision::Text(Tint), Details.join(u", "_s), Where);
}

// Builds a new list on each call and uses night only while it runs. The tints are plain colour
// values, so a list made earlier keeps its colours when night vision changes; the caller has to
// ask again to get the new ones.
std::vector<WelcomeFeature> WelcomeFeature::All(const NightVision& night) {
    std::vector<WelcomeFeature> features;
    for (const auto& card : Cards()) {
        // Filled by position in the order of WelcomeFeature, which differs from that of Card: Icon
        // comes last in a card but third here, and Colour moves from second to fourth as Tint.
        // Title, Brief, Icon and Where share one type, so the compiler does not notice if two of
        // them change places.
        features.push_back({card.Title, card.Brief, card.Icon, night.Map(NightVision::Parse(card.Colour)),
                            card.Details, card.Where});
    }
    return features;
}

} // namespace halvorn::app
