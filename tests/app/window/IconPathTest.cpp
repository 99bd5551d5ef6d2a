#include "window/IconPath.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

struct PathCase {
    std::string Name;
    QString Data;
    // The outline's bounds (left, top, right, bottom) and whether it ends closed.
    QRectF Bounds;
    bool Closed = false;
};

class IconPathReads : public ::testing::TestWithParam<PathCase> {};

TEST_P(IconPathReads, TheOutlineTheDataDescribes) {
    const auto path = IconPath::Parse(GetParam().Data);
    ASSERT_TRUE(path.has_value());
    const QRectF bounds = path->boundingRect();
    EXPECT_NEAR(bounds.left(), GetParam().Bounds.left(), 0.02);
    EXPECT_NEAR(bounds.top(), GetParam().Bounds.top(), 0.02);
    EXPECT_NEAR(bounds.right(), GetParam().Bounds.right(), 0.02);
    EXPECT_NEAR(bounds.bottom(), GetParam().Bounds.bottom(), 0.02);
    const QPointF last = path->elementAt(path->elementCount() - 1);
    EXPECT_EQ(last == QPointF(path->elementAt(0)), GetParam().Closed);
}

INSTANTIATE_TEST_SUITE_P(
    Data, IconPathReads,
    ::testing::Values(
        PathCase{"Lines", "M4,5 L20,5 L20,19", QRectF(QPointF(4, 5), QPointF(20, 19))},
        PathCase{"ClosedBox", "M4,5 L20,5 L20,19 L4,19 Z", QRectF(QPointF(4, 5), QPointF(20, 19)), true},
        PathCase{"SpacesAndRepeatedPairs", "M 4 5 20 5 20 19", QRectF(QPointF(4, 5), QPointF(20, 19))},
        PathCase{"RelativeAndAxisLines", "m4,5 h16 v14 l-16,0 z", QRectF(QPointF(4, 5), QPointF(20, 19)), true},
        PathCase{"NegativeAndExponentNumbers", "M-2,1e1 L2.5e0,-4", QRectF(QPointF(-2, -4), QPointF(2.5, 10))},
        // A curve's bounds are its drawn extent: the middle of this one reaches 0.75 of its handles' height.
        PathCase{"Curve", "M0,0 C0,8 8,8 8,0", QRectF(QPointF(0, 0), QPointF(8, 6))},
        // Nearly a whole circle of radius 8.5 round (12, 12), ending beside where it began.
        PathCase{"LargeArc", "M12,3.5 A8.5,8.5 0 1 1 11.99,3.5", QRectF(QPointF(3.5, 3.5), QPointF(20.5, 20.5))},
        // A half circle from (4, 12) to (20, 12): clockwise on screen it bulges upwards, the other way downwards.
        PathCase{"ArcClockwise", "M4,12 A8,8 0 0 1 20,12", QRectF(QPointF(4, 4), QPointF(20, 12))},
        PathCase{"ArcAnticlockwise", "M4,12 A8,8 0 0 0 20,12", QRectF(QPointF(4, 12), QPointF(20, 20))},
        // Radii too small for the two ends grow until they fit: a half circle again.
        PathCase{"ArcRadiiTooSmall", "M4,12 A1,1 0 0 1 20,12", QRectF(QPointF(4, 4), QPointF(20, 12))},
        PathCase{"ArcFlagsWithoutSeparators", "M4,12 A8,8 0 0120,12", QRectF(QPointF(4, 4), QPointF(20, 12))}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.Name; });

TEST(IconPath, RefusesDataItCannotRead) {
    for (const QString& data : {QStringLiteral("M4,5 Q8,8 12,5"), QStringLiteral("4,5 L20,5"), QStringLiteral("M4"),
                                QStringLiteral("M4,5 L20,x"), QStringLiteral("M4,5 A8,8 0 2 1 20,12"),
                                QStringLiteral("M4,5 Z 3,4")}) {
        EXPECT_FALSE(IconPath::Parse(data).has_value()) << data.toStdString();
    }
    ASSERT_TRUE(IconPath::Parse(QString()).has_value());
    EXPECT_TRUE(IconPath::Parse(QString())->isEmpty());
}

// Every icon the windows draw is data the reader takes, so none is left blank.
TEST(IconPath, ReadsEveryIconOfTheKit) {
    QFile icons(QStringLiteral(":/Veldrin/qml/kit/Icons.qml"));
    ASSERT_TRUE(icons.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(icons.readAll());
    const QRegularExpression line(QStringLiteral("readonly property string (\\w+): \"([^\"]*)\""));
    int read = 0;
    for (auto match = line.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        const auto path = IconPath::Parse(found.captured(2));
        ASSERT_TRUE(path.has_value()) << found.captured(1).toStdString();
        EXPECT_FALSE(path->isEmpty()) << found.captured(1).toStdString();
        ++read;
    }
    EXPECT_GT(read, 20);
}

} // namespace
} // namespace halvorn::app
