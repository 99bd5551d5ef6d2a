/*
 * Works out a history row's opacity and tip from its flags on each call, so neither can go stale
 * when a flag changes.
 */
#include "viewmodels/editor/HistoryItem.h"

#include <fmt/format.h>

namespace halvorn::app {

namespace {
constexpr double NotKeptOpacity = 0.4;
constexpr double FutureOpacity = 0.65;
constexpr double ShownOpacity = 1.0;
} // namespace

double HistoryItem::RowOpacity() const {
    // Tested first so it outranks IsFuture: a redo step that can't be restored gets 0.4, not 0.65.
    if (!Restorable) {
        return NotKeptOpacity;
    }
    return IsFuture ? FutureOpacity : ShownOpacity;
}

QString HistoryItem::Tip() const {
    if (!Restorable) {
        return QStringLiteral("Not kept: the data of older tool steps is let go to save memory");
    }
    return IsCurrent ? QStringLiteral("The step on screen") : QStringLiteral("Go back to this step");
}

std::string HistoryItem::ToString() const {
    // Doubled braces print as single ones; bools are spelled out because fmt would write them in
    // lower case.
    return fmt::format("HistoryItem {{ Index = {}, Text = {}, Time = {}, IsCurrent = {}, IsFuture = {}, Restorable = "
                       "{}, Number = {}, RowOpacity = {}, Tip = {} }}",
                       Index, Text.toStdString(), Time.toStdString(), IsCurrent ? "True" : "False",
                       IsFuture ? "True" : "False", Restorable ? "True" : "False", Number(), RowOpacity(),
                       Tip().toStdString());
}

} // namespace halvorn::app
