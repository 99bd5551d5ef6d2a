/*
 * Checks the path helpers on plain strings, without touching the disk. Below distinguishes the
 * folder itself, an empty text, from a path outside it, which is nullopt.
 */
#include "viewmodels/common/FolderPaths.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

TEST(FolderPaths, FoldersOfPaths) {
    EXPECT_EQ(FolderPaths::FolderOf("/d/M31/a.fits"), "/d/M31");
    EXPECT_EQ(FolderPaths::FolderOf("/a.fits"), "/");
    EXPECT_EQ(FolderPaths::FolderOf("a.fits"), "");
}

TEST(FolderPaths, ThePartBelowAFolderComparesExactly) {
    const struct {
        QString Path;
        QString Folder;
        std::optional<QString> Below;
    } table[] = {
        {"/r/a/b", "/r", QString("a/b")}, {"/r/a/b", "/r/", QString("a/b")}, {"/r", "/r", QString("")},
        {"/x/y", "/", QString("x/y")},    {"/rx/a", "/r", std::nullopt},     {"/R/a", "/r", std::nullopt},
        {"/r/a", "", std::nullopt},
    };
    for (const auto& row : table) {
        EXPECT_EQ(FolderPaths::Below(row.Path, row.Folder), row.Below)
            << row.Path.toStdString() << " below " << row.Folder.toStdString();
    }
}

} // namespace
} // namespace halvorn::app
