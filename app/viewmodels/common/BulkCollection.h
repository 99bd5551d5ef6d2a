#pragma once

#include "viewmodels/common/BulkListModel.h"

#include <QVariant>

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>
#include <vector>

namespace halvorn::app {

// An observable list whose whole content can be replaced with a single model reset, so a bound view of
// thousands of rows rebuilds once instead of once per row, or updated to a new content with only its changed
// part redone. T must be a type QVariant can hold (usually a QObject
// pointer). UI thread only.
template <typename T> class BulkCollection final : public BulkListModel {
public:
    using BulkListModel::BulkListModel;

    int Count() const override { return static_cast<int>(m_items.size()); }
    const T& At(int index) const {
        assert(index >= 0 && index < Count());
        return m_items[static_cast<std::size_t>(index)];
    }
    const std::vector<T>& Items() const { return m_items; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
            role != ItemRole) {
            return {};
        }
        return QVariant::fromValue(m_items[static_cast<std::size_t>(index.row())]);
    }

    // One reset, and Count's notification, whatever the new content (also when it is empty).
    void ReplaceAll(std::vector<T> items) {
        const ChangeScope scope(*this);
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        emit CountChanged();
    }

    // Makes the content the given items with the least a bound view must redo: the items equal at the start and
    // at the end stay, the ones between are removed and the new ones inserted, each as one run; never a reset.
    // Count's notification only when the count changed.
    void Update(std::vector<T> items) {
        const ChangeScope scope(*this);
        const std::size_t before = m_items.size();
        std::size_t head = 0;
        while (head < before && head < items.size() && m_items[head] == items[head]) {
            ++head;
        }
        std::size_t tail = 0;
        while (tail < before - head && tail < items.size() - head &&
               m_items[before - 1 - tail] == items[items.size() - 1 - tail]) {
            ++tail;
        }
        const auto first = static_cast<std::ptrdiff_t>(head);
        if (before - tail > head) {
            beginRemoveRows({}, static_cast<int>(head), static_cast<int>(before - tail) - 1);
            m_items.erase(m_items.begin() + first, m_items.begin() + static_cast<std::ptrdiff_t>(before - tail));
            endRemoveRows();
        }
        if (items.size() - tail > head) {
            beginInsertRows({}, static_cast<int>(head), static_cast<int>(items.size() - tail) - 1);
            m_items.insert(m_items.begin() + first, std::make_move_iterator(items.begin() + first),
                           std::make_move_iterator(items.end() - static_cast<std::ptrdiff_t>(tail)));
            endInsertRows();
        }
        if (m_items.size() != before) {
            emit CountChanged();
        }
    }

    // Makes the content the given items keeping every line a bound view shows: when they are the same lines as
    // before, in the same order (`sameLine` says which are), each that changed is put in its place, so that its
    // delegate stays and can animate the change; any other change is one reset.
    template <typename SameLine> void Refill(std::vector<T> items, const SameLine& sameLine) {
        if (!std::equal(m_items.begin(), m_items.end(), items.begin(), items.end(), sameLine)) {
            ReplaceAll(std::move(items));
            return;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!(m_items[i] == items[i])) {
                Replace(static_cast<int>(i), std::move(items[i]));
            }
        }
    }

    void Append(T item) {
        const ChangeScope scope(*this);
        const int row = Count();
        beginInsertRows({}, row, row);
        m_items.push_back(std::move(item));
        endInsertRows();
        emit CountChanged();
    }

    void Insert(int index, T item) {
        assert(index >= 0 && index <= Count());
        const ChangeScope scope(*this);
        beginInsertRows({}, index, index);
        m_items.insert(m_items.begin() + index, std::move(item));
        endInsertRows();
        emit CountChanged();
    }

    // Inserts items that are in the order `before` gives among the items (also in that order), one insertion per
    // run of new items that land side by side: a batch that lands at the end is a single change for a bound view.
    template <typename Before> void InsertOrdered(std::vector<T> items, const Before& before) {
        if (items.empty()) {
            return;
        }
        const ChangeScope scope(*this);
        std::size_t from = 0;
        for (std::size_t first = 0; first < items.size();) {
            const auto place = std::upper_bound(m_items.begin() + static_cast<std::ptrdiff_t>(from), m_items.end(),
                                                items[first], before);
            const auto at = static_cast<std::size_t>(place - m_items.begin());
            std::size_t last = first + 1;
            while (last < items.size() && (at == m_items.size() || before(items[last], m_items[at]))) {
                ++last;
            }
            const auto row = static_cast<int>(at);
            beginInsertRows({}, row, row + static_cast<int>(last - first) - 1);
            m_items.insert(place, std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(first)),
                           std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(last)));
            endInsertRows();
            from = at + (last - first);
            first = last;
        }
        emit CountChanged();
    }

    // Puts an item in the place of another: one change of that line for a bound view.
    void Replace(int index, T item) {
        assert(index >= 0 && index < Count());
        const ChangeScope scope(*this);
        m_items[static_cast<std::size_t>(index)] = std::move(item);
        const QModelIndex changed = this->index(index);
        emit dataChanged(changed, changed, {ItemRole});
    }

    void RemoveAt(int index) {
        assert(index >= 0 && index < Count());
        const ChangeScope scope(*this);
        beginRemoveRows({}, index, index);
        m_items.erase(m_items.begin() + index);
        endRemoveRows();
        emit CountChanged();
    }

    void Clear() { ReplaceAll({}); }

private:
    std::vector<T> m_items;
};

} // namespace halvorn::app
