/*
 * Pins the exact texts for recently used folders, the age of a scan and header cards. Inputs are
 * built in place and compared with whole strings, so a change in spacing, plural or separator
 * fails here.
 */
#include "viewmodels/common/RecentFolderItem.h"

#include "viewmodels/common/HeaderLine.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

TEST(RecentFolderItem, NamesOneOrSeveralFolders) {
    EXPECT_EQ(RecentFolderItem::ShortName("/Astro/M31/Ha"), "M31 / Ha");
    EXPECT_EQ(RecentFolderItem::ShortName("/Astro/Heart Nebula/"), "Heart Nebula");
    EXPECT_EQ(RecentFolderItem::ShortName("/"), "/");
    EXPECT_EQ(RecentFolderItem::ShortName("/Ha"), "Ha");

    const RecentFolderItem one({.Path = "/Astro/M31/Ha", .Subfolders = true, .Frames = 1});
    EXPECT_EQ(one.Title(), "M31 / Ha");
    EXPECT_EQ(one.Location(), "/Astro/M31");
    // The expected text has no age in it, so passing the real current time does not make the
    // result vary.
    EXPECT_EQ(one.Detail(QDateTime::currentDateTime()), "1 frame · with subfolders");

    // Both the semicolon and the line break separate folders, and spaces around a path are
    // dropped. The title names the first folder and counts the rest: three paths give "+ 2 more".
    const RecentFolderItem several({.Path = "/a/M31; /a/M33\n/a/M42", .Frames = 2});
    EXPECT_EQ(several.Title(), "a / M31 + 2 more");
    EXPECT_EQ(several.Location(), "3 folders");
    EXPECT_EQ(several.Tip(), "/a/M31\n/a/M33\n/a/M42");
}

TEST(RecentFolderItem, AgeOfAScan) {
    const QDateTime now(QDate(2024, 9, 20), QTime(12, 0));
    EXPECT_EQ(RecentFolderItem::Ago(now.addSecs(-30), now), "just now");
    EXPECT_EQ(RecentFolderItem::Ago(now.addSecs(-5 * 60), now), "5 min ago");
    EXPECT_EQ(RecentFolderItem::Ago(now.addSecs(-3 * 3600), now), "3 h ago");
    EXPECT_EQ(RecentFolderItem::Ago(now.addDays(-1), now), "yesterday");
    EXPECT_EQ(RecentFolderItem::Ago(now.addDays(-6), now), "6 days ago");
    // Thirty days before 20 September is 21 August. The expected text uses the same default
    // locale, so the month's name matches on any machine.
    EXPECT_EQ(RecentFolderItem::Ago(now.addDays(-30), now), QLocale().toString(QDate(2024, 8, 21), "d MMM yyyy"));
    const auto stamp = DateTimeStamp::Parse("2024-09-20T10:00:00Z");
    ASSERT_TRUE(stamp);
    // Given in UTC because QDateTime compares instants; the check holds in any local time zone.
    EXPECT_EQ(RecentFolderItem::ToDateTime(*stamp), QDateTime(QDate(2024, 9, 20), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(RecentFolderItem::ToDateTime(DateTimeStamp{}).isValid());
}

TEST(HeaderLine, TextOfACard) {
    // The keyword is padded to eight characters before what follows, hence two spaces after SIMPLE
    // and one after EXPTIME; END, with nothing after it, gets no padding.
    EXPECT_EQ(HeaderLine({"SIMPLE", "T", ""}).Text(), "SIMPLE  = T");
    EXPECT_EQ(HeaderLine({"EXPTIME", "300", "seconds"}).Text(), "EXPTIME = 300 / seconds");
    EXPECT_EQ(HeaderLine({"COMMENT", "", "x"}).Text(), "COMMENT  x");
    EXPECT_EQ(HeaderLine({"END", "", ""}).Text(), "END");
    EXPECT_EQ(HeaderLine({"", "", "just a note"}).Text(), "just a note");
}

} // namespace
} // namespace halvorn::app
