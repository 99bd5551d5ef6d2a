#pragma once

#include <QString>

#include <optional>

namespace halvorn::app {

// The one reading of the paths the lists show: "/" separates folders and two paths are the same only when they
// are equal exactly.
struct FolderPaths {
    // The folder part of a file's path: "" when it has none, "/" for a file at the top.
    static QString FolderOf(const QString& path);
    // The part of a path below a folder ("a/b" for "/r/a/b" below "/r"); "" for the folder itself; none when the
    // path is not inside it.
    static std::optional<QString> Below(const QString& path, const QString& folder);
};

} // namespace halvorn::app
