/*
 * Turns SVG path text into a QPainterPath. Parse loops over the commands, pulling numbers and
 * flags from a Reader that moves forward through the text, and keeps the current point and the
 * start of the subpath between commands. Arcs are converted to cubic curves by ArcTo. Text that
 * cannot be read rejects the whole path rather than returning the part built so far.
 */
#include "window/IconPath.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn::app {
namespace {

// An arc is drawn as cubic curves of at most a quarter turn each.
constexpr double QuarterTurn = std::numbers::pi / 2;

// Reads the data's numbers and commands in turn.
class Reader {
public:
    explicit Reader(QStringView data) : m_data(data) {}

    void SkipSeparators() {
        while (m_at < m_data.size() && (m_data[m_at].isSpace() || m_data[m_at] == u',')) {
            ++m_at;
        }
    }
    // Skips separators first, so trailing spaces or commas do not start another command.
    bool AtEnd() {
        SkipSeparators();
        return m_at >= m_data.size();
    }
    // The next character is a command letter (not a number's exponent, which follows a digit).
    bool AtCommand() {
        SkipSeparators();
        return m_at < m_data.size() && m_data[m_at].isLetter();
    }
    // Has no bounds check of its own: call it only after AtCommand has returned true, which also
    // puts the position on the letter.
    QChar TakeCommand() { return m_data[m_at++]; }
    // Takes the longest run that forms a number, so numbers may touch: "1.5.5-2" reads as 1.5, .5
    // and -2. Without a digit it returns nothing and callers give up.
    std::optional<double> Number() {
        SkipSeparators();
        qsizetype end = m_at;
        if (end < m_data.size() && (m_data[end] == u'-' || m_data[end] == u'+')) {
            ++end;
        }
        bool point = false;
        bool digits = false;
        while (end < m_data.size() && (m_data[end].isDigit() || (m_data[end] == u'.' && !point))) {
            point = point || m_data[end] == u'.';
            digits = digits || m_data[end].isDigit();
            ++end;
        }
        if (digits && end < m_data.size() && (m_data[end] == u'e' || m_data[end] == u'E')) {
            qsizetype exponent = end + 1;
            if (exponent < m_data.size() && (m_data[exponent] == u'-' || m_data[exponent] == u'+')) {
                ++exponent;
            }
            // The exponent is taken only when a digit follows; otherwise the number ends before
            // the letter, which is then met as a command.
            if (exponent < m_data.size() && m_data[exponent].isDigit()) {
                end = exponent;
                while (end < m_data.size() && m_data[end].isDigit()) {
                    ++end;
                }
            }
        }
        if (!digits) {
            return std::nullopt;
        }
        bool read = false;
        const double value = m_data.sliced(m_at, end - m_at).toDouble(&read);
        m_at = end;
        return read ? std::optional(value) : std::nullopt;
    }
    // An arc's flag: 0 or 1, which may stand without a separator before the next number.
    std::optional<bool> Flag() {
        SkipSeparators();
        if (m_at < m_data.size() && (m_data[m_at] == u'0' || m_data[m_at] == u'1')) {
            return m_data[m_at++] == u'1';
        }
        return std::nullopt;
    }

private:
    QStringView m_data;
    qsizetype m_at = 0;
};

// The arc from `from` to `to` on an ellipse of radii rx, ry turned by `turnDeg`, the large or the small one, drawn
// clockwise (sweep) or not, as the SVG endpoint form describes it; a radius of 0 draws a line, radii too small for
// the two ends are scaled up until they fit.
void ArcTo(QPainterPath& path, QPointF from, double rx, double ry, double turnDeg, bool large, bool sweep, QPointF to) {
    // With equal ends the centre formula below would divide 0 by 0.
    if (from == to) {
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double turn = turnDeg * std::numbers::pi / 180;
    const double cosTurn = std::cos(turn);
    const double sinTurn = std::sin(turn);
    const double halfX = (from.x() - to.x()) / 2;
    const double halfY = (from.y() - to.y()) / 2;
    const double x1 = cosTurn * halfX + sinTurn * halfY;
    const double y1 = -sinTurn * halfX + cosTurn * halfY;
    // Above 1 the ellipse cannot reach both ends. For ends 10 apart and both radii 1 this is 25,
    // so the radii grow by its root, 5, to 5, and the centre falls midway between the ends.
    const double fit = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (fit > 1) {
        rx *= std::sqrt(fit);
        ry *= std::sqrt(fit);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the numerator just below 0 when the radii barely fit; the clamp keeps the
    // root from becoming NaN.
    double root = std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses pass through both ends; the sign picks the centre that suits the two flags.
    if (large == sweep) {
        root = -root;
    }
    const double cx1 = root * rx * y1 / ry;
    const double cy1 = -root * ry * x1 / rx;
    const double cx = cosTurn * cx1 - sinTurn * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinTurn * cx1 + cosTurn * cy1 + (from.y() + to.y()) / 2;
    const double start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double span = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - start;
    // The difference of two angles may point the wrong way round, so a full turn is added or taken
    // off: from 3 to -3 radians it is -6, which becomes about 0.28 for a clockwise arc.
    if (sweep && span < 0) {
        span += 2 * std::numbers::pi;
    } else if (!sweep && span > 0) {
        span -= 2 * std::numbers::pi;
    }
    // The point and the tangent at an angle of the ellipse, in the grid's coordinates.
    const auto at = [&](double angle) {
        return QPointF(cx + rx * std::cos(angle) * cosTurn - ry * std::sin(angle) * sinTurn,
                       cy + rx * std::cos(angle) * sinTurn + ry * std::sin(angle) * cosTurn);
    };
    const auto along = [&](double angle) {
        return QPointF(-rx * std::sin(angle) * cosTurn - ry * std::cos(angle) * sinTurn,
                       -rx * std::sin(angle) * sinTurn + ry * std::cos(angle) * cosTurn);
    };
    // The small allowance keeps a half turn at two pieces when rounding puts the quotient slightly
    // above 2.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(span) / QuarterTurn - 1e-9)));
    const double step = span / pieces;
    // The length of the control handles relative to the tangent, about 0.552 for a quarter turn.
    // It is negative for a negative step, so both directions share the formula.
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    double angle = start;
    for (int piece = 0; piece < pieces; ++piece) {
        const double next = angle + step;
        // The last piece ends exactly on the given point, so rounding leaves no gap before the
        // next command.
        const QPointF end = piece + 1 == pieces ? to : at(next);
        path.cubicTo(at(angle) + handle * along(angle), end - handle * along(next), end);
        angle = next;
    }
}

} // namespace

// Empty data gives an empty path, not a failure. Both points start at (0, 0), so a leading
// relative move acts as an absolute one.
std::optional<QPainterPath> IconPath::Parse(QStringView data) {
    Reader reader(data);
    QPainterPath path;
    QPointF current;
    QPointF start;
    QChar command;
    while (!reader.AtEnd()) {
        // Without a new letter the previous command repeats with the next numbers: "L1 1 2 2"
        // draws two lines. Numbers before the first command are refused, and so are numbers after
        // a close, which reads none and would loop forever.
        if (reader.AtCommand()) {
            command = reader.TakeCommand();
        } else if (command.isNull() || command.toUpper() == u'Z') {
            return std::nullopt;
        }
        const bool relative = command.isLower();
        // Fixed for the whole command, so all three points of a relative curve count from where
        // the curve begins.
        const QPointF origin = relative ? current : QPointF();
        const auto point = [&]() -> std::optional<QPointF> {
            const auto x = reader.Number();
            const auto y = x ? reader.Number() : std::nullopt;
            return y ? std::optional(origin + QPointF(*x, *y)) : std::nullopt;
        };
        switch (command.toUpper().unicode()) {
        case u'M': {
            const auto to = point();
            if (!to) {
                return std::nullopt;
            }
            path.moveTo(*to);
            current = start = *to;
            // Further pairs after a move are lines.
            command = relative ? u'l' : u'L';
            break;
        }
        case u'L': {
            const auto to = point();
            if (!to) {
                return std::nullopt;
            }
            path.lineTo(*to);
            current = *to;
            break;
        }
        case u'H':
        case u'V': {
            const auto value = reader.Number();
            if (!value) {
                return std::nullopt;
            }
            const bool across = command.toUpper() == u'H';
            // The other coordinate is kept: from (3, 4), "h5" goes to (8, 4) and "H5" to (5, 4).
            current = across ? QPointF(*value + (relative ? current.x() : 0), current.y())
                             : QPointF(current.x(), *value + (relative ? current.y() : 0));
            path.lineTo(current);
            break;
        }
        case u'C': {
            const auto first = point();
            const auto second = first ? point() : std::nullopt;
            const auto to = second ? point() : std::nullopt;
            if (!to) {
                return std::nullopt;
            }
            path.cubicTo(*first, *second, *to);
            current = *to;
            break;
        }
        case u'A': {
            const auto rx = reader.Number();
            const auto ry = rx ? reader.Number() : std::nullopt;
            const auto turn = ry ? reader.Number() : std::nullopt;
            // Flags need their own reader: in "0110 5" they are 0 and 1 and the end point is (10,
            // 5), where Number would take "0110" whole.
            const auto large = turn ? reader.Flag() : std::nullopt;
            const auto sweep = large ? reader.Flag() : std::nullopt;
            const auto to = sweep ? point() : std::nullopt;
            if (!to) {
                return std::nullopt;
            }
            ArcTo(path, current, *rx, *ry, *turn, *large, *sweep, *to);
            current = *to;
            break;
        }
        case u'Z':
            path.closeSubpath();
            // A relative command after the close counts from the subpath's start, not from the
            // last point drawn.
            current = start;
            break;
        default:
            // Other letters, such as the quadratic and shorthand curves of SVG, are refused.
            return std::nullopt;
        }
    }
    return path;
}

} // namespace halvorn::app
