/*
 * Holds one mark with its ticked flag, and signals a change only when the flag takes a new value.
 */
#include "viewmodels/annotate/InsetChoice.h"

#include <utility>

namespace halvorn::app {

InsetChoice::InsetChoice(DsoMark mark, bool chosen, QObject* parent)
    : QObject(parent), m_mark(std::move(mark)), m_chosen(chosen) {}

void InsetChoice::SetChosen(bool chosen) {
    if (m_chosen == chosen) {
        return;
    }
    m_chosen = chosen;
    emit ChosenChanged();
}

} // namespace halvorn::app
