#pragma once

#include "viewmodels/stack/RecentStackCards.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace halvorn::app {

class AsyncRunner;
class FilterColours;
class StackEntries;

// The rail's stacks list (`RailStacks`): a card per stored stack whose file exists, by target, filter and newest
// first, narrowed by the rail's search words, with a tick on each card; the ticked stacks of one target go to the
// colour-picture dialog. The cards, the headers behind them and which stored stacks still have their files (the
// rail's stack marks) are read on the pool; only the newest listing lands, and ticks survive it for stacks whose
// key is unchanged. A tick changes the ticks, not the cards, so a list drawn from the cards keeps its place. UI
// thread.
class RailStacks final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList Cards READ CardsList NOTIFY CardsChanged)
    Q_PROPERTY(QStringList TickedStackPaths READ TickedStackPaths NOTIFY TicksChanged)
    Q_PROPERTY(QStringList TickedKeys READ TickedKeys NOTIFY TicksChanged)
    Q_PROPERTY(bool HasTickedStacks READ HasTickedStacks NOTIFY TicksChanged)
    Q_PROPERTY(QString TickedStacksText READ TickedStacksText NOTIFY TicksChanged)
    Q_PROPERTY(QString RailHint READ RailHint NOTIFY CardsChanged)

public:
    static constexpr int ListedStacks = 500;

    // Puts a card's stored stack on screen.
    using StackShower = std::function<void(const StackEntry&)>;

    RailStacks(AsyncRunner& runner, StackEntries& entries, const FilterColours& colours, StackShower show,
               QObject* parent = nullptr);
    ~RailStacks() override;

    // Reads the stored stacks again on the pool.
    Q_INVOKABLE void Refresh();
    bool IsListing() const { return m_asked != m_landed; }
    // The rail's search text: every word must occur in a card's target, filter, subtitle or file name.
    void SetSearch(const QString& search);
    Q_INVOKABLE void SetTicked(const QString& key, bool ticked);
    Q_INVOKABLE void ClearTickedStacks();
    // A card clicked: its stack is shown (nothing for a key no card has).
    Q_INVOKABLE void Show(const QString& key);

    // Every card, and the ones the search leaves, in display order.
    const std::vector<RecentStackCard>& AllCards() const { return m_all; }
    const std::vector<const RecentStackCard*>& Cards() const { return m_shown; }
    QVariantList CardsList() const;
    bool IsTicked(const std::string& key) const { return m_ticked.contains(key); }
    QStringList TickedStackPaths() const;
    QStringList TickedKeys() const;
    bool HasTickedStacks() const { return !TickedStackPaths().isEmpty(); }
    QString TickedStacksText() const;
    QString RailHint() const;
    // Stack key to kept flag of every stored stack whose file existed at the last listing.
    const std::map<std::string, bool>& Existing() const { return m_existing; }

    // A rail card's texts for a stored stack and what its header says.
    static RecentStackCard CardOf(const StackEntry& entry, const StackEntries::ParsedStack& parsed);

signals:
    void CardsChanged();
    void TicksChanged();
    void ExistingChanged();

private:
    void ApplySearch();

    AsyncRunner& m_runner;
    StackEntries& m_entries;
    const FilterColours& m_colours;
    StackShower m_show;
    QString m_search;
    std::vector<RecentStackCard> m_all;
    std::vector<const RecentStackCard*> m_shown;
    std::set<std::string> m_ticked; // keys of ticked cards
    std::map<std::string, bool> m_existing;
    int m_asked = 0;
    int m_landed = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
