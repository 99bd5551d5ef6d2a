#include "window/FrameTable.h"

#include "viewmodels/BulkListModel.h"
#include "viewmodels/MainViewModel.h"
#include "window/ListBehaviour.h"

#include <algorithm>

namespace halvorn::app {

const std::array<FrameColumn, 7>& FrameTable::Columns() {
    static const std::array<FrameColumn, 7> Table = {{
        {"Frame", "Name", "", 200, 100},
        {"Trail", "TrailEllip", "", 78, 60},
        {"FWHM", "Fwhm", "", 88, 64},
        {"Stars", "Stars", "", 80, 60},
        {"Cloud", "Cloud",
         "Starlight lost to cloud: how much dimmer the stars are than the session's clear frames - or, where no star "
         "can be matched, the share of its usual stars missing. 100% = clouded out. Red = rejected for cloud.",
         82, 62},
        {"AI", "Cnn",
         "The AI's score, 0-100%: higher is better, under 50% it reckons the frame bad. A second opinion; the verdicts "
         "come from the measured checks.",
         62, 44},
        {"Reasons", "Reasons", "", 200, 110},
    }};
    return Table;
}

FrameTable::FrameTable(MainViewModel& viewModel, QObject* parent)
    : QAbstractTableModel(parent), m_viewModel(viewModel), m_aiShown(viewModel.AiFeatures()) {
    std::transform(Columns().begin(), Columns().end(), m_widths.begin(),
                   [](const FrameColumn& column) { return column.Width; });
    ConnectRows();
    connect(m_viewModel.Frames(), &FramesPanel::SortChanged, this, &FrameTable::HeadersChanged);
    // Viewer mode hides columns and has orders of its own, which may mark no column.
    connect(m_viewModel.Frames(), &FramesPanel::ViewerModeChanged, this, &FrameTable::widthsChanged);
    connect(m_viewModel.Frames(), &FramesPanel::ViewerModeChanged, this, &FrameTable::HeadersChanged);
}

// The table follows the shown rows change by change, so the view keeps its rows and scroll place.
void FrameTable::ConnectRows() {
    BulkListModel* rows = m_viewModel.Frames()->RowsModel();
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
}

int FrameTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_viewModel.Frames()->RowsModel()->Count();
}

int FrameTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

QVariant FrameTable::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != ItemRole) {
        return {};
    }
    BulkListModel* rows = m_viewModel.Frames()->RowsModel();
    return rows->data(rows->index(index.row(), 0), BulkListModel::ItemRole);
}

QVariant FrameTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) {
        return {};
    }
    return Headers().at(section);
}

QStringList FrameTable::Headers() const {
    QStringList headers;
    for (const FrameColumn& column : Columns()) {
        headers << ListBehaviour::HeaderText(QString::fromUtf8(column.Title), QString::fromLatin1(column.Member),
                                             m_viewModel.Frames()->ActiveSortIndex(),
                                             m_viewModel.Frames()->SortDescending());
    }
    return headers;
}

QStringList FrameTable::Tips() const {
    QStringList tips;
    for (const FrameColumn& column : Columns()) {
        tips << QString::fromUtf8(column.Tip);
    }
    return tips;
}

bool FrameTable::IsShown(int column) const {
    if (column < 0 || column >= columnCount() || (column == AiColumn && !m_aiShown)) {
        return false;
    }
    return column == 0 || !m_viewModel.Frames()->ViewerMode();
}

QVariantList FrameTable::Shown() const {
    QVariantList shown;
    for (int column = 0; column < columnCount(); ++column) {
        shown << IsShown(column);
    }
    return shown;
}

double FrameTable::WidthOf(int column, double tableWidth) const {
    if (!IsShown(column)) {
        return 0;
    }
    if (m_viewModel.Frames()->ViewerMode()) {
        return std::max(tableWidth, Columns()[0].Minimum);
    }
    return m_widths[static_cast<std::size_t>(column)];
}

void FrameTable::Resize(int column, double width) {
    if (column < 0 || column >= columnCount()) {
        return;
    }
    const double kept = std::max(width, Columns()[static_cast<std::size_t>(column)].Minimum);
    if (m_widths[static_cast<std::size_t>(column)] != kept) {
        m_widths[static_cast<std::size_t>(column)] = kept;
        emit widthsChanged();
    }
}

void FrameTable::SortBy(int column) {
    if (column < 0 || column >= columnCount()) {
        return;
    }
    const auto key = ListBehaviour::IndexFor(QString::fromLatin1(Columns()[static_cast<std::size_t>(column)].Member));
    if (!key) {
        return;
    }
    m_viewModel.Frames()->SetSort(*key,
                                  ListBehaviour::DescendingAfterClick(*key, m_viewModel.Frames()->ActiveSortIndex(),
                                                                      m_viewModel.Frames()->SortDescending()));
}

} // namespace halvorn::app
