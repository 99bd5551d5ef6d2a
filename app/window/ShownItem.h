#pragma once

#include <QQuickItem>

#include <functional>

namespace halvorn::app {

// The first shown item under the root (the root included, depth first) that is wanted; nullptr when none is. A
// closed dialog's items stay in the window, hidden, so this finds the open dialog's.
inline QQuickItem* FirstShownItem(QQuickItem* root, const std::function<bool(const QQuickItem&)>& wanted) {
    if (root == nullptr || !root->isVisible()) {
        return nullptr;
    }
    if (wanted(*root)) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = FirstShownItem(child, wanted)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace halvorn::app
