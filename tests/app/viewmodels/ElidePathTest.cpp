/*
 * Checks how a path is shortened to a pixel width by replacing whole folder names with one
 * ellipsis. The allowed width is measured from a sample text in the same font that ElidePath
 * receives, which needs the application object to exist.
 */
#include "viewmodels/common/ElidePath.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <ostream>

namespace halvorn::app {
namespace {

// Each width is that of a text in the same font, so the rows hold whatever font the platform gives.
struct ElideCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* Name;
    const char* Path;
    const char* RoomOf; // the width allowed is this text's
    const char* Expected;
};

// GoogleTest finds this by argument type and prints the row's name in place of its pointers.
void PrintTo(const ElideCase& row, std::ostream* out) {
    *out << row.Name;
}

class ElidePathRows : public ::testing::TestWithParam<ElideCase> {};

TEST_P(ElidePathRows, DropsWholeNamesFromTheMiddle) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    const ElideCase& row = GetParam();
    const double width = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(row.RoomOf));
    EXPECT_EQ(ElidePath(QString::fromUtf8(row.Path), font, width).toStdString(), row.Expected);
}

// Names go from the middle outwards: astro first, then ann, then 2026. The first and last names
// stay even when the result is wider than the room, as with "/h".
INSTANTIATE_TEST_SUITE_P(
    Paths, ElidePathRows,
    ::testing::Values(
        ElideCase{"FitsAsItIs", "/home/ann/astro/M31", "/home/ann/astro/M31", "/home/ann/astro/M31"},
        ElideCase{"OneNameDropped", "/home/ann/astro/2026/M31", "/home/ann/…/2026/M31", "/home/ann/…/2026/M31"},
        ElideCase{"TheMiddleGoesFirst", "/home/ann/astro/2026/M31", "/home/…/2026/M31", "/home/…/2026/M31"},
        ElideCase{"StartAndLastNameKept", "/home/ann/astro/2026/M31", "/home/…/M31", "/home/…/M31"},
        ElideCase{"NeverBelowStartAndLastName", "/home/ann/astro/2026/M31", "/h", "/home/…/M31"},
        ElideCase{"ARelativePathKeepsItsFirstName", "data/night/one/M31", "data/…/M31", "data/…/M31"},
        ElideCase{"ATrailingSlashIsNoName", "/home/ann/astro/M31/", "/home/…/M31", "/home/…/M31"},
        ElideCase{"NothingToDropKeepsTheText", "/home/M31", "/h", "/home/M31"},
        ElideCase{"NoCutInsideAName", "/very-long-folder-name/second/last", "/very-long-folder-name/…/la",
                  "/very-long-folder-name/…/last"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
