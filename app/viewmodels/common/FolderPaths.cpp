/*
 * Splits and compares paths purely as text, without looking at the disk.
 */
#include "viewmodels/common/FolderPaths.h"

namespace halvorn::app {

QString FolderPaths::FolderOf(const QString& path) {
    const auto slash = path.lastIndexOf('/');
    if (slash < 0) {
        return {};
    }
    return slash == 0 ? QString("/") : path.left(slash);
}

std::optional<QString> FolderPaths::Below(const QString& path, const QString& folder) {
    if (path == folder) {
        return QString();
    }
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    QString prefix = folder;
    while (prefix.size() > 1 && prefix.endsWith('/')) {
        prefix.chop(1);
    }
    // The closing slash makes the match end at a whole name: "/rab" is not below "/r". The root
    // "/" already ends in one.
    if (!prefix.endsWith('/')) {
        prefix += '/';
    }
    if (!path.startsWith(prefix)) {
        return std::nullopt;
    }
    return path.mid(prefix.size());
}

} // namespace halvorn::app
