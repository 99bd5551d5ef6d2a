/*
 * Throws before setting the flag, so a refused inner change leaves the outer scope's mark in
 * place.
 */
#include "viewmodels/common/BulkListModel.h"

#include <stdexcept>

namespace halvorn::app {

BulkListModel::ChangeScope::ChangeScope(BulkListModel& model) : m_model(model) {
    if (m_model.m_changing) {
        throw std::logic_error("A list cannot be changed while one of its changes is being announced.");
    }
    m_model.m_changing = true;
}

} // namespace halvorn::app
