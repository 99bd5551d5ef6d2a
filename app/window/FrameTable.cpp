/*
 * Presents the frames panel's rows as a table with one of two fixed column sets. It holds no rows
 * itself: counts and items are read from the panel's row model, whose change signals are passed on
 * as the table's own. What it does keep is the current column widths, from which the layout is
 * worked out for a given table width. Header texts and sorting go through ListBehaviour, with the
 * sort state held by the panel.
 */
#include "window/FrameTable.h"

#include "viewmodels/common/BulkListModel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "window/ListBehaviour.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace halvorn::app {

namespace {

constexpr const char* CloudTip =
    "Starlight lost to cloud: how much dimmer the stars are than the session's clear frames - or, where no star can "
    "be matched, the share of its usual stars missing. 100% = clouded out. Red = rejected for cloud.";
constexpr const char* AiTip = "The AI's score, 0-100%: higher is better, under 50% it reckons the frame bad. A second "
                              "opinion; the verdicts come from the measured checks.";

// Each row gives title, member, tip, starting width and minimum width. The member is the name used
// to look up the sort key and mark the sorted header. AiColumn relies on the position of the AI
// row, so adding or moving columns here means changing it too.
constexpr std::array<FrameColumn, 7> ListColumns = {{
    {"Frame", "Name", "", 160, 100},
    {"Trail", "TrailEllip", "", 78, 60},
    {"FWHM", "Fwhm", "", 88, 64},
    {"Stars", "Stars", "", 80, 60},
    {"Cloud", "Cloud", CloudTip, 82, 62},
    {"AI", "Cnn", AiTip, 62, 44},
    {"Reasons", "Reasons", "", 200, 110},
}};

// The width 0 of Reasons marks it as the column that takes the room left over; WidthOf treats the
// other widths as fixed.
constexpr std::array<FrameColumn, 11> ResultColumns = {{
    {"Frame", "Name", "", 240, 110},
    {"Verdict", "VerdictText", "", 100, 72},
    {"Shape", "", "", 84, 84},
    {"Reasons", "Reasons", "", 0, 140},
    {"Trail", "TrailEllip", "", 88, 56},
    {"Angle", "TrailAngle", "", 78, 50},
    {"FWHM", "Fwhm", "", 88, 56},
    {"Stars", "Stars", "", 80, 50},
    {"Cloud", "Cloud", CloudTip, 88, 56},
    {"Alt", "Altitude", "", 70, 46},
    {"AI", "Cnn", AiTip, 74, 48},
}};

} // namespace

std::span<const FrameColumn> FrameTable::Columns(Kind kind) {
    return kind == Kind::List ? std::span<const FrameColumn>(ListColumns) : std::span<const FrameColumn>(ResultColumns);
}

FrameTable::FrameTable(MainViewModel& viewModel, Kind kind, QObject* parent)
    : QAbstractTableModel(parent), m_viewModel(viewModel), m_kind(kind), m_columns(Columns(kind)),
      m_aiShown(viewModel.AiFeatures()) {
    // The widths are copied because Resize changes them while the column definitions stay
    // constant. Both lists share the same indexes.
    std::transform(m_columns.begin(), m_columns.end(), std::back_inserter(m_widths),
                   [](const FrameColumn& column) { return column.Width; });
    ConnectRows();
    connect(m_viewModel.Frames(), &FramesPanel::SortChanged, this, &FrameTable::HeadersChanged);
    // Viewer mode hides columns and has orders of its own, which may mark no column.
    connect(m_viewModel.Frames(), &FramesPanel::ViewerModeChanged, this, &FrameTable::widthsChanged);
    connect(m_viewModel.Frames(), &FramesPanel::ViewerModeChanged, this, &FrameTable::HeadersChanged);
}

// The AI row's index in ListColumns and ResultColumns; IsShown uses it to hide that column when AI
// features were off at construction.
int FrameTable::AiColumn() const {
    return m_kind == Kind::List ? 5 : 10;
}

// The table follows the shown rows change by change, so the view keeps its rows and scroll place.
void FrameTable::ConnectRows() {
    // Qt requires each begin call before the rows change and its end call after, so both halves of
    // every signal pair are forwarded. As rowCount reads the source directly, a missing half would
    // leave views with a wrong count.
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
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant FrameTable::data(const QModelIndex& index, int role) const {
    // The column is not looked at further down: every cell of a row returns the same whole item,
    // and only for ItemRole.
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
    for (const FrameColumn& column : m_columns) {
        headers << ListBehaviour::HeaderText(QString::fromUtf8(column.Title), QString::fromLatin1(column.Member),
                                             m_viewModel.Frames()->ActiveSortIndex(),
                                             m_viewModel.Frames()->SortDescending());
    }
    return headers;
}

QStringList FrameTable::Tips() const {
    QStringList tips;
    for (const FrameColumn& column : m_columns) {
        tips << QString::fromUtf8(column.Tip);
    }
    return tips;
}

bool FrameTable::IsShown(int column) const {
    if (column < 0 || column >= columnCount() || (column == AiColumn() && !m_aiShown)) {
        return false;
    }
    // Viewer mode reduces the list to its first column, while the results table keeps its columns.
    return column == 0 || m_kind == Kind::Results || !m_viewModel.Frames()->ViewerMode();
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
    if (m_kind == Kind::List && m_viewModel.Frames()->ViewerMode()) {
        // The only column left in viewer mode fills the table, whatever width was stored for it.
        return std::max(tableWidth, m_columns[0].Minimum);
    }
    const double width = m_widths[static_cast<std::size_t>(column)];
    if (width > 0) {
        return width;
    }
    // The room the other shown columns leave, never under the column's minimum.
    double others = 0;
    // For Reasons in a results table 1200 wide with AI shown, the others add up to 990, leaving
    // 210. At 1100 only 110 would be left, so the minimum of 140 wins and the columns together
    // exceed the table.
    for (int other = 0; other < columnCount(); ++other) {
        others += other != column && IsShown(other) ? m_widths[static_cast<std::size_t>(other)] : 0;
    }
    return std::max(tableWidth - others, m_columns[static_cast<std::size_t>(column)].Minimum);
}

double FrameTable::WidthBefore(int column, double tableWidth) const {
    double width = 0;
    // Hidden columns add 0. Passing the column count gives the full width of all columns, and
    // larger values are cut to it.
    for (int before = 0; before < std::min(column, columnCount()); ++before) {
        width += WidthOf(before, tableWidth);
    }
    return width;
}

void FrameTable::Resize(int column, double width) {
    if (column < 0 || column >= columnCount()) {
        return;
    }
    // Every minimum is above 0, so a stored width is too. Once resized, the results table's
    // Reasons column therefore has a fixed width and no longer takes the leftover room: a drag to
    // 90 stores 140.
    const double kept = std::max(width, m_columns[static_cast<std::size_t>(column)].Minimum);
    // Dragging on below the minimum keeps giving the same value, so no further signal is sent.
    if (m_widths[static_cast<std::size_t>(column)] != kept) {
        m_widths[static_cast<std::size_t>(column)] = kept;
        emit widthsChanged();
    }
}

void FrameTable::SortBy(int column) {
    if (column < 0 || column >= columnCount()) {
        return;
    }
    // A column whose member has no sort key ignores the click.
    const auto key = ListBehaviour::IndexFor(QString::fromLatin1(m_columns[static_cast<std::size_t>(column)].Member));
    if (!key) {
        return;
    }
    // The new direction is worked out from the clicked key and the order in force now. The table
    // reorders nothing itself; it only asks the panel.
    m_viewModel.Frames()->SetSort(*key,
                                  ListBehaviour::DescendingAfterClick(*key, m_viewModel.Frames()->ActiveSortIndex(),
                                                                      m_viewModel.Frames()->SortDescending()));
}

} // namespace halvorn::app
