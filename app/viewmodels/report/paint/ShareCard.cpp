/*
 * Lays the card out from top to bottom with one set of methods that serves both for measuring and
 * for drawing. Each block method takes the y of its top and returns its height, and it draws only
 * when the pass has a painter, so both runs must go through the same arithmetic. Where a box has
 * to be as tall as its contents, a second pass without a painter measures them first. Rendering
 * measures the whole card to size the picture, then runs again over it with a scaled painter.
 */
#include "viewmodels/report/paint/ShareCard.h"

#include "common/NumberCulture.h"
#include "services/NightVision.h"
#include "viewmodels/report/paint/FieldCharts.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "viewmodels/report/paint/RibbonPainter.h"
#include "viewmodels/report/paint/SmallCharts.h"
#include "workflow/report/SessionReport.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace halvorn::app {

namespace {

// The program's picture, its middle square, as the screen shows it (red only at night); none when it is missing.
QImage ProgramMark(const NightVision& night) {
    const QImage logo(QStringLiteral(":/halvorn/assets/logo.jpg"));
    if (logo.isNull()) {
        return {};
    }
    // A picture of 1200 by 800 gives a side of 800, cut from x = 200 and y = 0.
    const int side = std::min(logo.width(), logo.height());
    const QImage square = logo.copy((logo.width() - side) / 2, (logo.height() - side) / 2, side, side)
                              .convertToFormat(QImage::Format_ARGB32);
    if (!night.Enabled()) {
        return square;
    }
    // 32-bit rows need no padding, and ARGB32 lies in memory as B, G, R, A.
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(square.constBits(),
                                                                         square.constBits() + square.sizeInBytes());
    const NightVision::Bgra mapped = night.MapBgra(bytes);
    QImage red(square.size(), QImage::Format_ARGB32);
    // Both images have the same size and a 32-bit format, so their rows have the same stride and
    // one copy moves the whole picture.
    std::memcpy(red.bits(), mapped->data(), mapped->size());
    return red;
}

constexpr double MarginLeft = 40;
constexpr double MarginTop = 34;
constexpr double MarginBottom = 26;
constexpr double Spacing = 18;
// The width between the two side margins, which every full-width block takes.
constexpr double Inner = ShareCard::Width - 2 * MarginLeft;
constexpr double RibbonHeight = 260;
constexpr double GaugeHeight = 150;

constexpr std::string_view Ground = "#0B0E14";
constexpr std::string_view Text = "#E6EDF3";
constexpr std::string_view Muted = "#8B949E";
constexpr std::string_view Faint = "#6B7683";
constexpr std::string_view Panel = "#11151D";
constexpr std::string_view Border = "#222A36";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

double LineHeight(double size, int weight) {
    return ReportInk::Height(size, weight);
}

// The height of 1e6 is only a bound that text will not reach, so the width alone decides where
// lines break.
double WrappedHeight(const QString& text, double size, int weight, double width) {
    return QFontMetricsF(ReportInk::Font(size, weight))
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text)
        .height();
}

// One pass over the card: it measures every part and, given a painter, draws it where it measured it.
class CardPass {
public:
    // The report and the ink are held by reference and must outlive the pass.
    CardPass(const SessionReport& report, const ReportInk& ink, QPainter* painter)
        : m_r(report), m_ink(ink), m_p(painter) {}

    ShareCard::Blocks Run();

private:
    double Header(double y);
    double Tiles(double y, std::vector<QRectF>& tiles);
    // Returns the height the contents need, whatever the height of the box; the drawing starts at
    // the box's top.
    double Tile(const QRectF& box, const QString& label, const QString& value, const QColor& valueColour,
                const QString& caption, const std::vector<SparkPoint>* spark, SparkMode mode, const QString& stroke);
    double Legend(double y);
    double Panels(double y, QRectF& kept, QRectF& sampling);
    double KeptColumn(double x, double y, double width);
    double SamplingColumn(double x, double y, double width);
    double Footer(double y);
    // A flowing row of swatches and texts; its height.
    double Flow(double x, double y, double width, const std::vector<std::pair<QString, QColor>>& items,
                double itemSpacing, double lineSpacing, double size);
    void Words(const QString& text, QPointF at, double size, std::string_view colour, int weight);
    void Wrapped(const QString& text, const QRectF& box, double size, const QColor& colour, int weight);
    void Box(const QRectF& box, double radius, std::string_view fill, std::string_view border);

    const SessionReport& m_r;
    const ReportInk& m_ink;
    QPainter* m_p; // none while only measuring
};

// y is the running top of the next block. The rectangles are filled in with or without a painter,
// so a measuring run yields the same layout as a drawing one.
ShareCard::Blocks CardPass::Run() {
    ShareCard::Blocks blocks;
    double y = MarginTop;
    const double header = Header(y);
    blocks.Header = QRectF(MarginLeft, y, Inner, header);
    y += header + Spacing;
    y += Tiles(y, blocks.Tiles) + Spacing;
    blocks.Ribbon = QRectF(MarginLeft, y, Inner, RibbonHeight);
    if (m_p != nullptr) {
        m_p->save();
        QPainterPath clip;
        clip.addRoundedRect(blocks.Ribbon, 12, 12);
        m_p->setClipPath(clip);
        // The ribbon painter draws from its own origin, so the origin moves to the block's corner.
        // The clip is set before the move, because its path is in card coordinates.
        m_p->translate(blocks.Ribbon.topLeft());
        // The -1 highlights no frame.
        RibbonPainter::Paint(*m_p, blocks.Ribbon.size(), &m_r, -1, m_ink);
        m_p->restore();
        m_p->setRenderHint(QPainter::Antialiasing);
        m_p->setPen(QPen(m_ink.Colour(Border), 1));
        m_p->setBrush(Qt::NoBrush);
        // Drawn after the restore, on top of the ribbon and free of its clip; the half-pixel inset
        // keeps the one-pixel stroke inside the block.
        m_p->drawRoundedRect(blocks.Ribbon.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    // A gap smaller than Spacing keeps the legend visibly attached to the ribbon.
    y += RibbonHeight + 8;
    const double legend = Legend(y);
    blocks.Legend = QRectF(MarginLeft, y, Inner, legend);
    y += legend + Spacing;
    y += Panels(y, blocks.Kept, blocks.Sampling) + Spacing;
    const double footer = Footer(y);
    blocks.Footer = QRectF(MarginLeft, y, Inner, footer);
    blocks.Height = y + footer + MarginBottom;
    return blocks;
}

double CardPass::Header(double y) {
    const double title = LineHeight(34, 600);
    const double night = LineHeight(16, 400);
    // An empty rig takes no height, and the return below then drops its gap of 4 as well.
    const double rig = m_r.Rig.empty() ? 0 : WrappedHeight(Q(m_r.Rig), 13, 400, Inner);
    if (m_p != nullptr) {
        // The title is cut to a single line, which is what the height of one line counted above
        // relies on.
        const QString target = QFontMetricsF(ReportInk::Font(34, 600)).elidedText(Q(m_r.Target), Qt::ElideRight, Inner);
        Words(target, QPointF(MarginLeft, y), 34, Text, 600);
        Words(Q(m_r.NightWithYear()), QPointF(MarginLeft, y + title + 4), 16, "#C9D3DD", 400);
        Wrapped(Q(m_r.Rig), QRectF(MarginLeft, y + title + 4 + night + 4, Inner, rig), 13, m_ink.Colour(Muted), 400);
    }
    return title + 4 + night + (rig > 0 ? 4 + rig : 0);
}

double CardPass::Tiles(double y, std::vector<QRectF>& tiles) {
    // The FWHM tile appears only with star sizes; without them the other three share the width. An
    // inner width of 1000 would give four tiles of (1000 - 36) / 4 = 241, or three of about 325.
    const int count = m_r.HasSizes() ? 4 : 3;
    constexpr double Gap = 12;
    const double width = (Inner - Gap * (count - 1)) / count;
    // Both series are fetched once here, and the tiles receive their addresses in the measuring
    // and the drawing round alike.
    const auto kept = m_r.KeptSpark();
    const auto fwhm = m_r.FwhmSpark();
    // Each tile in turn, in a box of the given height; the tallest tile's height.
    const auto each = [&](CardPass& pass, double height) {
        double tallest = 0;
        for (int i = 0; i < count; ++i) {
            const QRectF box(MarginLeft + i * (width + Gap), y, width, height);
            switch (i) {
            case 0:
                tallest = std::max(tallest, pass.Tile(box, "Frames kept", Q(m_r.KeptFramesText()),
                                                      m_ink.Colour(KeptColour), Q(m_r.KeptShareText()), &kept,
                                                      SparkMode::Bars, {}));
                break;
            case 1:
                tallest = std::max(tallest, pass.Tile(box, "Integration kept", Q(m_r.KeptTimeText()),
                                                      m_ink.Colour(Text), Q(m_r.ShotTimeText()), nullptr,
                                                      SparkMode::Bars, {}));
                break;
            case 2:
                tallest = std::max(tallest, pass.Tile(box, "Time lost", Q(m_r.LostTimeText()),
                                                      m_ink.Colour(m_r.LostColour()), Q(m_r.LostCauseText()),
                                                      nullptr, SparkMode::Bars, {}));
                break;
            default:
                tallest = std::max(tallest, pass.Tile(box, "Median FWHM, kept", Q(m_r.MedianFwhmText()),
                                                      m_ink.Colour(Text), Q(m_r.BestFwhmText()), &fwhm,
                                                      SparkMode::Line, "#4C8DFF"));
            }
        }
        return tallest;
    };
    // A uniform grid: every tile as tall as the tallest.
    CardPass measure(m_r, m_ink, nullptr);
    // The height of 0 does no harm: without a painter, Tile never reads its box.
    const double height = each(measure, 0);
    if (m_p != nullptr) {
        each(*this, height);
    }
    for (int i = 0; i < count; ++i) {
        tiles.emplace_back(MarginLeft + i * (width + Gap), y, width, height);
    }
    return height;
}

double CardPass::Tile(const QRectF& box, const QString& label, const QString& value, const QColor& valueColour,
                      const QString& caption, const std::vector<SparkPoint>* spark, SparkMode mode,
                      const QString& stroke) {
    const double labelHeight = LineHeight(12, 400);
    constexpr double ValueLine = 30;
    // A sparkline needs at least two points. With fewer, its 33 units (a gap of 1 + 6 and a height
    // of 26) drop out of the sum below, which must match the steps of y in the drawing branch.
    const bool sparkShown = spark != nullptr && spark->size() > 1;
    const double height = 10 + labelHeight + 1 + ValueLine + 1 + labelHeight + (sparkShown ? 1 + 6 + 26 : 0) + 10;
    if (m_p != nullptr) {
        Box(box, 10, Panel, Border);
        const double x = box.x() + 14;
        const double width = box.width() - 28;
        double y = box.y() + 10;
        Words(label, QPointF(x, y), 12, Muted, 400);
        y += labelHeight + 1;
        // The value is centred in a fixed line of 30, so its font's own line height does not move
        // the caption below.
        ReportInk::Text(*m_p, value, QPointF(x, y + (ValueLine - LineHeight(26, 600)) / 2), 26, valueColour, 600);
        y += ValueLine + 1;
        const QString cut = QFontMetricsF(ReportInk::Font(12, 400)).elidedText(caption, Qt::ElideRight, width);
        Words(cut, QPointF(x, y), 12, Muted, 400);
        y += labelHeight;
        if (sparkShown) {
            m_p->save();
            m_p->translate(x, y + 1 + 6);
            SmallCharts::Sparkline(*m_p, QSizeF(width, 26), *spark, mode, stroke, m_ink);
            m_p->restore();
        }
    }
    return height;
}

double CardPass::Legend(double y) {
    std::vector<std::pair<QString, QColor>> items{{"Kept", m_ink.Colour(KeptColour)}};
    if (!m_r.Losses.empty()) {
        // An invalid colour tells Flow to set the text without a swatch. The heading and the
        // reject kinds appear only when something was lost.
        items.emplace_back("Rejected for", QColor());
        for (const LegendItem& kind : m_r.RejectKinds) {
            items.emplace_back(Q(kind.Text), m_ink.Colour(kind.Colour));
        }
    }
    items.emplace_back("Bar height: star size (FWHM)", QColor());
    items.emplace_back("Star brightness", m_ink.Colour("#9FC3E6"));
    items.emplace_back("Altitude", m_ink.Colour("#7C5CBF", 0x73 / 255.0));
    return Flow(MarginLeft, y, Inner, items, 16, 2, 12);
}

double CardPass::Panels(double y, QRectF& kept, QRectF& sampling) {
    constexpr double Gap = 14;
    const double width = (Inner - Gap) / 2;
    CardPass measure(m_r, m_ink, nullptr);
    // The columns' heights do not depend on where they stand, so they are measured at 0, 0. The
    // width must be the one used for drawing, the panel less 18 on either side, or the text would
    // wrap differently. The taller column sets the height of both panels.
    const double height = 14 + std::max(measure.KeptColumn(0, 0, width - 36), measure.SamplingColumn(0, 0, width - 36)) + 14;
    kept = QRectF(MarginLeft, y, width, height);
    sampling = QRectF(MarginLeft + width + Gap, y, width, height);
    if (m_p != nullptr) {
        // The boxes come before the columns, since their fill would cover the text.
        Box(kept, 10, Panel, Border);
        Box(sampling, 10, Panel, Border);
        KeptColumn(kept.x() + 18, y + 14, width - 36);
        SamplingColumn(sampling.x() + 18, y + 14, width - 36);
    }
    return height;
}

double CardPass::KeptColumn(double x, double y, double width) {
    const double top = y;
    Words("What was kept", QPointF(x, y), 15, Text, 600);
    y += LineHeight(15, 600) + 4 + 4;
    // A row is at least 16 high, the height of its bar; the name, the bar and the figures are each
    // centred in it.
    const double row = std::max(16.0, LineHeight(13, 600));
    // The names' column is 30 wide unless a name needs more ("IRCUT", "L-eXtreme"): a cut name says nothing.
    double names = 30;
    for (const FilterKept& filter : m_r.Filters) {
        names = std::max(names, ReportInk::Width(Q(filter.Filter), 13, 600));
    }
    for (const FilterKept& filter : m_r.Filters) {
        y += 3;
        const QString kept = Q(filter.KeptText());
        const QString shot = Q(filter.ShotText());
        const double textWidth = ReportInk::Width(kept, 13, 600) + 4 + ReportInk::Width(shot, 13, 400);
        if (m_p != nullptr) {
            const double textY = y + (row - LineHeight(13, 600)) / 2;
            Words(Q(filter.Filter), QPointF(x, textY), 13, Muted, 600);
            // The bar gets what the name, the two gaps of 12 and the figures leave: with a width
            // of 400, names of 30 and figures of 100 wide it is 400 - 30 - 24 - 100 = 246. Wide
            // texts shrink it to 0, never below.
            const double barWidth = std::max(0.0, width - names - 12 - 12 - textWidth);
            m_p->save();
            m_p->translate(x + names + 12, y + (row - 16) / 2);
            SmallCharts::SegmentBar(*m_p, QSizeF(barWidth, 16), &filter, m_ink);
            m_p->restore();
            // The figures follow the bar directly. Since the bar took up the slack, they end flush
            // with the column's right edge in each row, unless the bar was clamped to 0.
            const double textX = x + names + 12 + barWidth + 12;
            Words(kept, QPointF(textX, textY), 13, Text, 600);
            Words(shot, QPointF(textX + ReportInk::Width(kept, 13, 600) + 4, textY), 13, Muted, 400);
        }
        y += row + 3;
    }
    if (!m_r.Losses.empty()) {
        std::vector<std::pair<QString, QColor>> items;
        for (const LegendItem& loss : m_r.Losses) {
            items.emplace_back(Q(loss.Text), m_ink.Colour(loss.Colour));
        }
        // The right side is evaluated before y changes, so Flow starts 8 below the old y, and y
        // then moves past both the gap and the rows.
        y += 8 + Flow(x, y + 8, width, items, 18, 4, 12);
    } else {
        if (m_p != nullptr) {
            Words("Nothing lost this night.", QPointF(x, y + 8), 13, Muted, 400);
        }
        y += 8 + LineHeight(13, 400);
    }
    if (!m_r.AllNights.empty()) {
        const double height = WrappedHeight(Q(m_r.AllNights), 13, 400, width);
        if (m_p != nullptr) {
            Wrapped(Q(m_r.AllNights), QRectF(x, y + 8, width, height), 13, m_ink.Colour(Muted), 400);
        }
        // This height counts towards the column, so a long text that wraps makes both panels
        // taller.
        y += 8 + height;
    }
    return y - top;
}

double CardPass::SamplingColumn(double x, double y, double width) {
    const double top = y;
    Words("Star sampling", QPointF(x, y), 15, Text, 600);
    y += LineHeight(15, 600) + 4 + 4;
    // The gauge, the text and the hint are three independent parts: a report without sampling can
    // still show its text, followed by the hint on what is needed.
    if (m_r.HasSampling()) {
        if (m_p != nullptr) {
            m_p->save();
            m_p->translate(x, y);
            FieldCharts::SamplingGauge(*m_p, QSizeF(width, GaugeHeight), &m_r, m_ink);
            m_p->restore();
        }
        // The gauge has a fixed height, so it is counted without asking its painter.
        y += GaugeHeight + 4;
    }
    if (!m_r.SamplingText.empty()) {
        const double height = WrappedHeight(Q(m_r.SamplingText), 13, 400, width);
        if (m_p != nullptr) {
            Wrapped(Q(m_r.SamplingText), QRectF(x, y + 4, width, height), 13, m_ink.Colour(Text), 400);
        }
        y += 4 + height + 4;
    }
    if (!m_r.HasSampling()) {
        const QString needs = "Needs star sizes and the pixel scale (focal length and pixel size in the headers).";
        const double height = WrappedHeight(needs, 13, 400, width);
        if (m_p != nullptr) {
            Wrapped(needs, QRectF(x, y, width, height), 13, m_ink.Colour(Muted), 400);
        }
        y += height;
    }
    return y - top;
}

double CardPass::Footer(double y) {
    constexpr double Mark = 28;
    if (m_p != nullptr) {
        const QRectF markBox(MarginLeft, y, Mark, Mark);
        Box(markBox, 7, Ground, "#5A6676");
        // The frame around the mark is drawn either way; without a picture it just stays empty,
        // and the texts keep their places.
        if (const QImage mark = ProgramMark(m_ink.Night()); !mark.isNull()) {
            QPainterPath rounded;
            // The clip lies one unit inside the frame, with a radius smaller by one, so the
            // picture leaves the border visible.
            rounded.addRoundedRect(markBox.adjusted(1, 1, -1, -1), 6, 6);
            m_p->save();
            m_p->setClipPath(rounded);
            // The picture is scaled to the box of 28, so smoothing is turned on; the restore
            // switches it off again.
            m_p->setRenderHint(QPainter::SmoothPixmapTransform);
            m_p->drawImage(markBox, mark);
            m_p->restore();
        }
        const double textY = y + (Mark - LineHeight(12, 400)) / 2;
        const QString graded = "Graded with ";
        Words(graded, QPointF(MarginLeft + Mark + 8, textY), 12, Faint, 400);
        Words("Veldrin", QPointF(MarginLeft + Mark + 8 + ReportInk::Width(graded, 12, 400), textY), 12, Muted, 600);
        const QString frames = QString::number(m_r.Frames.size()) + " frames analysed";
        // Starting one text width before the right margin makes the count end exactly on it.
        Words(frames, QPointF(MarginLeft + Inner - ReportInk::Width(frames, 12, 400), textY), 12, Faint, 400);
    }
    return Mark;
}

// cx and cy are offsets from x and y. The result depends only on the width, the items, the
// spacings and the font size, which lets callers measure without a painter. An empty list still
// counts as one line.
double CardPass::Flow(double x, double y, double width, const std::vector<std::pair<QString, QColor>>& items,
                      double itemSpacing, double lineSpacing, double size) {
    const double line = LineHeight(size, 400);
    double cx = 0;
    double cy = 0;
    for (const auto& [text, colour] : items) {
        // A swatch is 10 wide with a gap of 6 behind it; the drawing below moves the text by the
        // same 16.
        const double itemWidth = (colour.isValid() ? 10 + 6 : 0) + ReportInk::Width(text, size, 400);
        // An item wraps when its own width no longer fits, its trailing spacing not counted. With
        // a width of 200, a spacing of 16 and items of 90, 90 and 50, the second ends at 196 and
        // stays, while the third would start at 212 and wraps. The test for cx > 0 keeps an item
        // wider than the row from leaving an empty line before it.
        if (cx > 0 && cx + itemWidth > width) {
            cx = 0;
            cy += line + lineSpacing;
        }
        if (m_p != nullptr) {
            double tx = x + cx;
            if (colour.isValid()) {
                m_p->setPen(Qt::NoPen);
                m_p->setBrush(colour);
                m_p->drawRoundedRect(QRectF(tx, y + cy + (line - 10) / 2, 10, 10), 2, 2);
                tx += 16;
            }
            ReportInk::Text(*m_p, text, QPointF(tx, y + cy), size, m_ink.Colour(Muted), 400);
        }
        cx += itemWidth + itemSpacing;
    }
    return cy + line;
}

// Does nothing without a painter, so a measuring pass may call it freely; Wrapped and Box use the
// painter unchecked and must be called only when there is one.
void CardPass::Words(const QString& text, QPointF at, double size, std::string_view colour, int weight) {
    if (m_p != nullptr) {
        ReportInk::Text(*m_p, text, at, size, m_ink.Colour(colour), weight);
    }
}

// The box needs the height WrappedHeight gave for the same text, size, weight and width, so that
// what was reserved and what is drawn agree.
void CardPass::Wrapped(const QString& text, const QRectF& box, double size, const QColor& colour, int weight) {
    m_p->setFont(ReportInk::Font(size, weight));
    m_p->setPen(colour);
    m_p->drawText(box, Qt::TextWordWrap, text);
}

void CardPass::Box(const QRectF& box, double radius, std::string_view fill, std::string_view border) {
    m_p->setRenderHint(QPainter::Antialiasing);
    m_p->setPen(QPen(m_ink.Colour(border), 1));
    m_p->setBrush(m_ink.Colour(fill));
    // Half a pixel inwards, the one-pixel stroke falls wholly inside the box instead of straddling
    // its edge.
    m_p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The brush is cleared so that the fill does not carry over into shapes drawn later.
    m_p->setBrush(Qt::NoBrush);
}

} // namespace

ShareCard::Blocks ShareCard::Lay(const SessionReport& report, const ReportInk& ink) {
    return CardPass(report, ink, nullptr).Run();
}

int ShareCard::Pixels(double units) {
    // Rounds up so that a partly covered last row still gets its pixels. The small allowance
    // absorbs floating-point noise: a product of 301.0000000001 gives 301, while 301.2 gives 302.
    return static_cast<int>(std::ceil(PixelRatio * units - 1e-9));
}

QImage ShareCard::Render(const SessionReport& report, const ReportInk& ink, Blocks* blocks) {
    // The height depends on the wrapped texts and the rows, so it must be known before the picture
    // can be allocated.
    const Blocks laid = Lay(report, ink);
    QImage picture(Pixels(Width), Pixels(laid.Height), QImage::Format_ARGB32_Premultiplied);
    // A new image holds uninitialised memory, so the fill is needed as well as being the card's
    // ground.
    picture.fill(ink.Colour(Ground));
    {
        // The inner scope ends the painter before the picture is changed and returned.
        QPainter painter(&picture);
        painter.scale(PixelRatio, PixelRatio);
        CardPass(report, ink, &painter).Run();
    }
    // Set only after painting: a painter opened on a picture that already has a ratio applies it
    // itself, and the scale above would then count twice.
    picture.setDevicePixelRatio(PixelRatio);
    if (blocks != nullptr) {
        *blocks = laid;
    }
    return picture;
}

} // namespace halvorn::app
