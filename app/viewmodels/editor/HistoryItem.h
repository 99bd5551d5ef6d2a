#pragma once

#include <QString>

#include <string>

namespace halvorn::app {

// One row of the editor's history list, newest first; made afresh whenever the list is refreshed.
struct HistoryItem {
    int Index = 0;           // the step's index in the history
    QString Text{};          // the step's text
    QString Time{};          // "HH:mm:ss", local time
    bool IsCurrent = false;  // the step on screen
    bool IsFuture = false;   // a redo step
    bool Restorable = false; // the step can be shown again

    int Number() const { return Index + 1; }
    double RowOpacity() const;
    QString Tip() const;

    bool operator==(const HistoryItem&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
