/*
 * Serves stack thumbnails from a disk cache and draws those the cache lacks. Ask puts a request at
 * the back of the queue, and Start moves requests from the front to the pool while fewer than Gate
 * are running. The pool task touches only the two paths it was given, while the queue and the
 * running count change on the UI thread. Each result that lands frees its place and calls Start
 * again, so the queue drains itself.
 */
#include "viewmodels/stack/StackThumbnails.h"

#include "pictures/FitsReader.h"
#include "stores/AtomicFile.h"
#include "stores/StackPreviewName.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/stack/StoredStackPreview.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <system_error>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The cached picture when there is one, else the stack drawn and written through "<path>.part"; the picture
// either way.
QImage ThumbnailOf(const fs::path& stackPath, const fs::path& cachePath) {
    if (std::error_code error; fs::exists(cachePath, error)) {
        QImageReader reader(QString::fromStdString(cachePath.string()));
        const QSize size = reader.size();
        // A cached picture of another width is scaled while it is read, keeping its proportions:
        // 6000 x 4000 gives 4000 * 380 / 6000 = 253 rows. The floor of 1 keeps a very flat picture
        // from getting no height.
        if (size.width() > 0 && size.width() != StackThumbnails::Width) {
            reader.setScaledSize(QSize(StackThumbnails::Width,
                                       std::max(1, size.height() * StackThumbnails::Width / size.width())));
        }
        QImage cached = reader.read();
        // A cache file that does not decode falls through, so the stack is drawn again and the
        // file replaced.
        if (!cached.isNull()) {
            return cached;
        }
    }
    if (std::error_code error; !fs::exists(stackPath, error)) {
        return {};
    }
    const PreviewImage preview = StoredStackPreview::Render(FitsReader::Read(stackPath), StackThumbnails::Width);
    // Thumbnails are kept as rendered: night vision maps them when they are drawn, not in the cache.
    QImage picture(preview.Width, preview.Height, QImage::Format_ARGB32);
    for (int y = 0; y < preview.Height; ++y) {
        std::copy_n(preview.Pixels.data() + static_cast<std::size_t>(y) * preview.Width * 4,
                    static_cast<std::size_t>(preview.Width) * 4, picture.scanLine(y));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    fs::create_directories(cachePath.parent_path());
    AtomicFile::Write(cachePath, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    return picture;
}

} // namespace

StackThumbnails::StackThumbnails(AsyncRunner& runner, fs::path folder)
    : m_runner(runner), m_folder(std::move(folder)), m_alive(std::make_shared<bool>(true)) {}

StackThumbnails::~StackThumbnails() = default;

fs::path StackThumbnails::PathOf(const StackEntry& entry) const {
    return m_folder / StackPreviewName(entry.Path, entry.Created);
}

void StackThumbnails::Ask(const StackEntry& entry, std::function<void(QImage)> done) {
    m_queue.push_back({.Entry = entry, .Done = std::move(done)});
    Start();
}

void StackThumbnails::Start() {
    while (m_running < Gate && !m_queue.empty()) {
        Asked asked = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        m_runner.Start<QImage>(
            [stack = fs::path(asked.Entry.Path), cache = PathOf(asked.Entry)](std::stop_token) {
                try {
                    return ThumbnailOf(stack, cache);
                } catch (const std::runtime_error&) {
                    return QImage(); // an unreadable stack or cache keeps its card without a thumbnail
                } catch (const std::bad_alloc&) {
                    return QImage();
                }
            },
            [this, done = std::move(asked.Done), alive = std::weak_ptr<bool>(m_alive)](Outcome<QImage> outcome) {
                // Checked before any member is touched, because the panel's object may be gone
                // when the result lands.
                if (alive.expired()) {
                    return;
                }
                // The place is given back before done runs, so a callback that asks for another
                // thumbnail can start it at once.
                --m_running;
                if (done) {
                    done(outcome.HasValue() ? outcome.Value() : QImage());
                }
                Start();
            });
    }
}

} // namespace halvorn::app
