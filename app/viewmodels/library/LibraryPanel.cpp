#include "viewmodels/library/LibraryPanel.h"

#include "pictures/FitsReader.h"
#include "stores/AtomicFile.h"
#include "stores/StackPreviewName.h"
#include "stores/StackStore.h"
#include "viewmodels/AsyncRunner.h"
#include "viewmodels/stack/StoredStackPreview.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <optional>
#include <system_error>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The preview made into a picture and written through "<path>.part"; the picture either way.
QImage ThumbnailOf(const fs::path& stackPath, const fs::path& cachePath) {
    if (std::error_code error; fs::exists(cachePath, error)) {
        QImageReader reader(FromStd(cachePath.string()));
        const QSize size = reader.size();
        if (size.width() > 0 && size.width() != LibraryPanel::ThumbnailWidth) {
            reader.setScaledSize(QSize(LibraryPanel::ThumbnailWidth,
                                       std::max(1, size.height() * LibraryPanel::ThumbnailWidth / size.width())));
        }
        QImage cached = reader.read();
        if (!cached.isNull()) {
            return cached;
        }
    }
    if (std::error_code error; !fs::exists(stackPath, error)) {
        return {};
    }
    const PreviewImage preview = StoredStackPreview::Render(FitsReader::Read(stackPath), LibraryPanel::ThumbnailWidth);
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

LibraryPanel::LibraryPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_alive(std::make_shared<bool>(true)) {}

LibraryPanel::~LibraryPanel() = default;

fs::path LibraryPanel::PreviewPathOf(const StackEntry& entry) const {
    return m_needs.PreviewFolder / StackPreviewName(entry.Path, entry.Created);
}

void LibraryPanel::OpenView() {
    if (!m_open) {
        m_open = true;
        emit OpenChanged();
    }
    RefreshLibraryStacks();
}

void LibraryPanel::CloseView() {
    if (m_open) {
        m_open = false;
        emit OpenChanged();
    }
}

void LibraryPanel::RefreshLibraryStacks() {
    const StackStore* store = m_needs.Entries.Stacks();
    if (store == nullptr) {
        return;
    }
    const int asked = ++m_asked;
    m_needs.Runner.Start<std::vector<RecentStackCard>>(
        [store](std::stop_token) {
            std::vector<RecentStackCard> cards;
            for (const StackEntry& entry : store->Recent(MostListed)) {
                if (std::error_code error; fs::exists(entry.Path, error)) {
                    cards.push_back(LibraryCards::CardOf(entry, StackEntries::ParseStackEntry(entry)));
                }
            }
            std::ranges::stable_sort(cards, [](const RecentStackCard& a, const RecentStackCard& b) {
                return a.Entry.Created > b.Entry.Created;
            });
            return cards;
        },
        [this, asked, alive = std::weak_ptr<bool>(m_alive)](Outcome<std::vector<RecentStackCard>> read) {
            if (alive.expired() || asked != m_asked) {
                return; // a later refresh was asked for: its cards are the ones to show
            }
            m_landed = asked;
            if (!read.HasValue()) {
                return;
            }
            // Cards keep the thumbnails they had, so a refresh does not make them again.
            std::map<std::string, QImage> thumbnails;
            for (const auto& card : m_cards) {
                thumbnails[card->Stack.Entry.Path + "|" + std::to_string(card->Stack.Entry.Created.time_since_epoch().count())] =
                    card->Thumbnail;
            }
            m_cards.clear();
            for (RecentStackCard& stack : read.Value()) {
                auto card = std::make_unique<Card>(Card{.Stack = std::move(stack)});
                const auto kept = thumbnails.find(card->Stack.Entry.Path + "|" +
                                                  std::to_string(card->Stack.Entry.Created.time_since_epoch().count()));
                if (kept != thumbnails.end()) {
                    card->Thumbnail = kept->second;
                }
                m_cards.push_back(std::move(card));
            }
            ApplyFilter();
        });
}

void LibraryPanel::SetLibraryStackFilter(const QString& which) {
    m_filter = LibraryCards::FilterOf(which);
    ApplyFilter();
}

void LibraryPanel::SetLibraryStackSearch(const QString& search) {
    if (m_search != search) {
        m_search = search;
        ApplyFilter();
    }
}

void LibraryPanel::ApplyFilter() {
    m_shown.clear();
    std::vector<RecentStackCard> all;
    for (const auto& card : m_cards) {
        all.push_back(card->Stack);
        if (LibraryCards::Passes(card->Stack, static_cast<LibraryCards::Filter>(m_filter), m_search)) {
            m_shown.push_back(card.get());
            if (card->Thumbnail.isNull()) {
                QueueThumbnail(*card);
            }
        }
    }
    m_note = LibraryCards::Note(all, m_needs.KeptRecentStacks());
    emit StacksChanged();
    StartThumbnails();
}

QVariantList LibraryPanel::LibraryStacksList() const {
    QVariantList list;
    for (const Card* card : m_shown) {
        QVariantMap map = card->Stack.ToVariant();
        map.insert(QStringLiteral("Thumbnail"), card->Thumbnail);
        map.insert(QStringLiteral("HasThumbnail"), !card->Thumbnail.isNull());
        list.append(map);
    }
    return list;
}

void LibraryPanel::QueueThumbnail(Card& card) {
    const std::string& path = card.Stack.Entry.Path;
    if (!m_thumbnailAsked.emplace(path + "|" + std::to_string(card.Stack.Entry.Created.time_since_epoch().count()), true)
             .second) {
        return; // asked once: a stack that gave none is not read again until it is made again
    }
    m_thumbnailQueue.push_back(path);
}

void LibraryPanel::StartThumbnails() {
    while (m_thumbnailsRunning < ThumbnailGate && !m_thumbnailQueue.empty()) {
        const std::string path = m_thumbnailQueue.front();
        m_thumbnailQueue.pop_front();
        const auto card = std::ranges::find_if(m_cards, [&](const auto& held) { return held->Stack.Entry.Path == path; });
        if (card == m_cards.end()) {
            continue;
        }
        const StackEntry entry = (*card)->Stack.Entry;
        ++m_thumbnailsRunning;
        m_needs.Runner.Start<QImage>(
            [stack = fs::path(entry.Path), cache = PreviewPathOf(entry)](std::stop_token) {
                try {
                    return ThumbnailOf(stack, cache);
                } catch (const std::runtime_error&) {
                    return QImage(); // an unreadable stack or cache keeps its card without a thumbnail
                } catch (const std::bad_alloc&) {
                    return QImage();
                }
            },
            [this, entry, alive = std::weak_ptr<bool>(m_alive)](Outcome<QImage> outcome) {
                if (alive.expired()) {
                    return;
                }
                --m_thumbnailsRunning;
                if (outcome.HasValue() && !outcome.Value().isNull()) {
                    for (const auto& card : m_cards) {
                        if (card->Stack.Entry.Path == entry.Path && card->Stack.Entry.Created == entry.Created) {
                            card->Thumbnail = outcome.Value();
                        }
                    }
                    emit StacksChanged();
                }
                StartThumbnails();
            });
    }
}

void LibraryPanel::ShowStack(int index) {
    if (index >= 0 && index < static_cast<int>(m_shown.size())) {
        m_needs.ShowEntry(m_shown[static_cast<std::size_t>(index)]->Stack.Entry);
    }
}

} // namespace halvorn::app
