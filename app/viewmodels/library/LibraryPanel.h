#pragma once

#include "viewmodels/common/StatusReport.h"
#include "viewmodels/library/LibraryCards.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/stack/StackThumbnails.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {

class AsyncRunner;
class StackEntries;

// My Stacks (`Library`): every stored stack as a card, newest first, filtered by saved or temporary and searched,
// with the note under them and thumbnails cached on disk ("stack-previews", two made at a time); a click shows the
// stack, the card's menu shows it, opens its file in the editor or shows its folder. Only the newest refresh lands.
// UI thread; listing, headers, thumbnails and stack reads run on the pool.
class LibraryPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY OpenChanged)
    Q_PROPERTY(QVariantList LibraryStacks READ LibraryStacksList NOTIFY StacksChanged)
    Q_PROPERTY(QString LibraryStacksNote READ LibraryStacksNote NOTIFY StacksChanged)
    Q_PROPERTY(int LibraryStackFilter READ LibraryStackFilter NOTIFY StacksChanged)
    Q_PROPERTY(QString LibraryStackSearch READ LibraryStackSearch WRITE SetLibraryStackSearch NOTIFY StacksChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        // Puts a card's stored stack on screen.
        std::function<void(const RecentStackCard&)> ShowCard;
        std::function<int()> KeptRecentStacks;
        std::filesystem::path PreviewFolder; // "stack-previews" in the local data folder
        // The menu's "Open in the editor" (the stack's file) and "Show folder" (the file's folder); until given,
        // those entries do nothing.
        std::function<void(const QString& path)> OpenInEditor{};
        std::function<void(const QString& folder)> ShowFolder{};
        // The colour of a filter's swatch and name; none: the cards show no swatch.
        std::function<std::optional<QColor>(const QString& filter)> FilterColour{};
    };
    static constexpr auto MakingPreviewText = "Making the preview\u2026";
    static constexpr auto NoPreviewText = "No preview";

    // One card as the view shows it.
    struct Card {
        RecentStackCard Stack{};
        QImage Thumbnail{};
    };

    static constexpr int ThumbnailWidth = StackThumbnails::Width;
    static constexpr int MostListed = 1000;

    LibraryPanel(Needs needs, QObject* parent = nullptr);
    ~LibraryPanel() override;

    // The view opens (its cards read again) or closes.
    Q_INVOKABLE void OpenView();
    Q_INVOKABLE void CloseView();
    // Reads the stored stacks and their headers again.
    Q_INVOKABLE void RefreshLibraryStacks();
    // "all", "temporary" or "saved".
    Q_INVOKABLE void SetLibraryStackFilter(const QString& which);
    void SetLibraryStackSearch(const QString& search);
    // The card's stack shown on screen.
    Q_INVOKABLE void ShowStack(int index);
    // The card's menu: "Show", "Open in the editor", "Show folder"; none for an index without a card.
    std::vector<MenuItem> StackMenuItems(int index);
    Q_INVOKABLE halvorn::app::MenuModel* StackMenu(int index);

    bool IsOpen() const { return m_open; }
    const std::vector<Card*>& Shown() const { return m_shown; }
    // The cards as QML reads them: the card's texts (RecentStackCard), Thumbnail, HasThumbnail, PreviewText (what
    // the picture area says without a thumbnail: making it, or none to be had), FilterColour and HasFilterColour.
    QVariantList LibraryStacksList() const;
    const QString& LibraryStacksNote() const { return m_note; }
    int LibraryStackFilter() const { return m_filter; }
    const QString& LibraryStackSearch() const { return m_search; }
    // A refresh is under way (only the newest lands).
    bool IsListing() const { return m_asked != m_landed; }
    // A refresh or a thumbnail is under way.
    bool IsBusy() const { return m_asked != m_landed || m_thumbnails.IsBusy(); }
    // The cache file of a stored stack's thumbnail.
    std::filesystem::path PreviewPathOf(const StackEntry& entry) const { return m_thumbnails.PathOf(entry); }
    // The thumbnails' cache and gate, shared with the other lists of stack cards.
    StackThumbnails& Thumbnails() { return m_thumbnails; }

signals:
    void OpenChanged();
    void StacksChanged();
    // A card's stack was put on screen (its click or its menu's "Show"): the view gives way to it.
    void StackShown();

private:
    void ApplyFilter();
    void QueueThumbnail(Card& card);
    void Show(const RecentStackCard& stack);

    Needs m_needs;
    bool m_open = false;
    std::vector<std::unique_ptr<Card>> m_cards;
    std::vector<Card*> m_shown;
    QString m_note;
    int m_filter = LibraryCards::All;
    QString m_search;
    int m_asked = 0;
    int m_landed = 0;
    StackThumbnails m_thumbnails;
    // Per stack (path and time), asked for its thumbnail: true once the answer came without one.
    std::map<std::string, bool> m_thumbnailAsked;
    QPointer<MenuModel> m_menu;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
