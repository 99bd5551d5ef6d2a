/*
 * Turns texts from outside into existing files and folders, and holds such lists until a handler
 * is there to open them. FilesIn only filters and reads the file system; its result has the form
 * that Dispatch takes, which calls the handler or adds to the queue. Subscribe swaps that queue
 * out under the same lock. The handler runs with the lock released, on whichever thread called
 * Dispatch or Subscribe.
 */
#include "services/FileOpenRouter.h"

#include "common/AsciiCase.h"
#include "pictures/FitsReader.h"
#include "pictures/TiffReader.h"
#include "services/AuthCallbackRouter.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view FileScheme = "file://";

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The local path of an absolute file URI (on this computer), or none.
std::optional<fs::path> LocalPath(const std::string& uri) {
    const QUrl url(QString::fromUtf8(uri), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) {
        return std::nullopt;
    }
    const QString host = url.host();
    const QString local = url.toLocalFile();
    if ((!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) ||
        !local.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return fs::path(QFile::encodeName(local).toStdString());
}

FileOpenRouter::Files Distinct(const FileOpenRouter::Files& files) {
    FileOpenRouter::Files distinct;
    std::set<std::string, PathComparer> seen;
    for (const auto& file : files) {
        // The insertion tells whether the text is new to the comparer, so the first of equal paths
        // stays, in its place.
        if (seen.insert(file.string()).second) {
            distinct.push_back(file);
        }
    }
    return distinct;
}

} // namespace

FileOpenRouter::Files FileOpenRouter::FilesIn(const std::vector<std::string>& texts) const {
    Files files;
    for (const auto& text : texts) {
        if (IsBlank(text) || text.starts_with('-') || AuthCallbackRouter::IsAuthCallback(text)) {
            continue;
        }
        fs::path path = text;
        // A URI that LocalPath refuses keeps its text as the path, which the existence tests below
        // then judge.
        if (EqualsIgnoringCase(std::string_view(text).substr(0, FileScheme.size()), FileScheme)) {
            if (const auto local = LocalPath(text)) {
                path = *local;
            }
        }
        std::error_code error;
        const bool folder = fs::is_directory(path, error);
        if (!folder && (!fs::is_regular_file(path, error) || !(m_frameFiles.IsFitsFile(path) ||
                                                              FitsReader::IsPicture(path) || TiffReader::IsTiff(path)))) {
            continue;
        }
        auto full = fs::absolute(path, error);
        if (!error) {
            // A path such as /a/./b/../c.fits becomes /a/c.fits, so Distinct sees both spellings
            // as one; links are not resolved.
            files.push_back(full.lexically_normal());
        }
    }
    return Distinct(files);
}

void FileOpenRouter::Dispatch(const Files& files) {
    if (files.empty()) {
        return;
    }
    Handler handler;
    {
        std::scoped_lock lock(m_lock);
        if (!m_handler) {
            if (!m_queued) {
                m_queued.emplace();
            }
            // Repeats may gather here; Subscribe removes them.
            m_queued->insert(m_queued->end(), files.begin(), files.end());
            return;
        }
        handler = m_handler;
    }
    // Outside the lock, so that the handler may call the router itself.
    handler(files);
}

void FileOpenRouter::Subscribe(Handler handler) {
    std::optional<Files> queued;
    {
        std::scoped_lock lock(m_lock);
        m_handler = handler;
        // Leaves m_queued empty, so queued files are handed over once.
        queued.swap(m_queued);
    }
    if (queued && handler) {
        handler(Distinct(*queued));
    }
}

} // namespace halvorn::app
