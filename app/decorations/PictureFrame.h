#pragma once

#include "decorations/FrameLook.h"
#include "decorations/FrameMargins.h"
#include "display/StretchedImage.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

class QPainter;

namespace halvorn::app {

// Decorates a finished picture: one of five frame styles around it (or, for Overlay, on it), a title and a second
// line, and the user's logo. The same drawing serves the preview (RenderOverlay: the decoration alone, small) and
// the saved picture (Apply: composed with the full-size 16-bit pixels), and every size follows from one unit, a
// hundredth of the picture's longer side, so both look alike. Stateless apart from its tables and two caches (fonts,
// logos), which are guarded: every member may run on several threads at once.
class PictureFrame {
public:
    PictureFrame() = delete;

    struct NamedStyle {
        FrameStyle Style;
        const char* Name;
    };
    struct NamedPlace {
        LogoPlace Place;
        const char* Name;
    };
    struct NamedColour {
        const char* Name;
        const char* Hex;
    };
    // A style's own colours ("RRGGBB"), alignment and spacing, which choosing it puts in place.
    struct StyleDefaults {
        std::string FrameHex;
        std::string LineHex;
        std::string TextHex;
        int Align;
        bool SpacedTitle;
    };
    // The sizes of one picture's decoration, in pixels of that picture.
    struct Layout {
        double Unit = 0;
        double TitleSize = 0;
        double SubtitleSize = 0;
        double LineGap = 0;
        double TextHeight = 0;
        double TitleAscent = 0;        // from the top of the title line to its baseline
        double SubtitleAscent = 0;
        double TitleLineHeight = 0;    // descent plus ascent
        double SubtitleLineHeight = 0;
        bool HasTitle = false;
        bool HasSubtitle = false;
        FrameMargins Margins{};
    };
    // The decoration alone, made smaller: premultiplied 32-bit pixels (blue, green, red, alpha in memory) and the
    // margins in full-picture pixels.
    struct Overlay {
        QImage Pixels;
        FrameMargins Margins;
    };
    using ProgressReporter = std::function<void(double)>;

    static std::span<const NamedStyle> Styles();
    static std::span<const NamedPlace> LogoPlaces();
    static std::span<const NamedColour> Colours();
    static std::span<const char* const> SerifFonts();
    static std::span<const char* const> SansFonts();
    static StyleDefaults DefaultsOf(FrameStyle style);

    // The installed font families: no blank names or names beginning with ".", no duplicates, sorted ignoring case
    // in the user's language. Read once per run.
    static const QStringList& Families();
    // The first candidate installed (case ignored), else the first family, else "".
    static QString FirstFound(std::span<const char* const> candidates);
    // The typeface of a family, upright and of normal weight; an empty name: the first installed family of the serif
    // list for titles, of the sans list otherwise. A family the system lacks gives its default typeface.
    static QFont TypefaceOf(const QString& name, bool title);
    // The typeface at a size in pixels of the picture it is drawn on (every picture drawn here has 96 dots per inch).
    static QFont Sized(QFont font, double pixels);

    // Metrics of a font on the 96-dpi pictures drawn here.
    static QFontMetricsF MetricsOf(const QFont& font);
    // The text's user-perceived characters, so a letter with its combining marks or a surrogate pair stays whole.
    static QStringList ElementsOf(const QString& text);

    static Layout LayoutOf(const FrameLook& look, int width, int height);
    // "#" + hex parsed; black when it does not parse; alpha replaced in both cases.
    static QColor ColourOf(const std::string& hex, int alpha);
    // Red, green and blue each round(a + (b - a) t), halves to even; the alpha of a.
    static QColor Mix(const QColor& a, const QColor& b, double t);
    static QRectF Inflate(const QRectF& rect, double by);

    // Draws the whole decoration for a picture of that size onto a painter whose origin is the framed picture's top
    // left corner. Inside a frame the picture's rectangle is left clear (transparent) except where the logo lies.
    static void Draw(QPainter& painter, const FrameLook& look, int width, int height, const Layout& layout);

    // The logo's picture, decoded at most LogoLongestSide on its longer side, orientation applied; none when the file
    // is missing or not a picture. Kept per path until the file's write time changes (a failure too).
    static std::shared_ptr<const QImage> LogoImage(const std::string& path);
    static constexpr int LogoLongestSide = 4096;
    // Where a logo of that picture size goes: scaled to its size, shrunk to 70 % of a frame's bottom margin below the
    // picture, or in the picture's corner when there is no margin below to hold it.
    static QRectF LogoBox(const FrameLogo& logo, QSize image, const Layout& layout, const QRectF& picture);
    static void DrawLogo(QPainter& painter, const FrameLogo& logo, const Layout& layout, const QRectF& picture);

    // The decoration alone for a picture of that size, its longer side at most maxSide.
    static Overlay RenderOverlay(const FrameLook& look, int width, int height, int maxSide);
    // The framed picture, three channels. The decoration is drawn in bands of BandRows rows and composed into the
    // 16-bit output; a stop asked for ends it at the start of a band with RenderCancelled.
    static StretchedImage Apply(const StretchedImage& picture, const FrameLook& look, const ProgressReporter& progress,
                                std::stop_token stop);
    static constexpr int BandRows = 512;

    // One line of text shrunk to fit [left, right] when it is wider, placed by align; onPicture adds a soft shadow.
    struct LineText {
        QString Text;
        QFont Typeface;
        double Size = 0;
        double Tracking = 0;
        QColor Colour;
        double Left = 0;
        double Right = 0;
        double Baseline = 0;
        int Align = 0;
        bool OnPicture = false;
        double Unit = 0;
    };
    // The width the line takes once fitted, and the font size it is drawn at.
    struct LineFit {
        double Width = 0;
        double Size = 0;
        double Tracking = 0;
    };
    static LineFit FitLine(const LineText& line);
    static void Line(QPainter& painter, const LineText& line);
};

} // namespace halvorn::app
