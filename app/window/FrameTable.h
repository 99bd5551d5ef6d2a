#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

#include <span>
#include <vector>

namespace halvorn::app {

class MainViewModel;

// One column of the frame list or the results table.
struct FrameColumn {
    const char* Title;
    const char* Member; // the sort member a header click sorts by; empty: the column does not sort
    const char* Tip;    // the header's tooltip, or empty
    double Width;       // 0: the column takes the room the others leave
    double Minimum;
};

// The shown rows as a table, for the frame list (seven columns) or the results table (eleven): the view model's
// shown rows, every cell's "item" the row's FrameRow, the AI column built but hidden. It keeps the user's column
// widths (never under a column's minimum), the header texts with the sort mark (both tables mark the same column),
// and sorts by a clicked header through the view model. In viewer mode only the frame list's first column shows,
// across the whole table; leaving it brings the other columns back as they were.
class FrameTable final : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(QStringList Headers READ Headers NOTIFY HeadersChanged)
    Q_PROPERTY(QStringList Tips READ Tips CONSTANT)
    // Whether each column shows (the AI column never does; in viewer mode only the first).
    Q_PROPERTY(QVariantList Shown READ Shown NOTIFY widthsChanged)
    // The AI column's place, so that the view can name its header.
    Q_PROPERTY(int AiColumn READ AiColumn CONSTANT)

public:
    static constexpr int ItemRole = Qt::UserRole + 1;
    enum class Kind { List, Results };
    static std::span<const FrameColumn> Columns(Kind kind);

    explicit FrameTable(MainViewModel& viewModel, Kind kind = Kind::List, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{ItemRole, "item"}}; }

    QStringList Headers() const;
    QStringList Tips() const;
    QVariantList Shown() const;
    int AiColumn() const;
    // A column's width in a table of that width: 0 for a hidden column.
    Q_INVOKABLE double WidthOf(int column, double tableWidth) const;
    // The width of the columns before the one given, as shown (the frozen columns of the results table).
    Q_INVOKABLE double WidthBefore(int column, double tableWidth) const;
    // The user dragged a column's edge: its new width, kept at its minimum or more.
    Q_INVOKABLE void Resize(int column, double width);
    // A header click: sorts by the column's key (a column without one is ignored).
    Q_INVOKABLE void SortBy(int column);

signals:
    void HeadersChanged();
    // A column was resized, or viewer mode shows or hides columns.
    void widthsChanged(); // lower case: QML names its handler onWidthsChanged

private:
    void ConnectRows();
    bool IsShown(int column) const;

    MainViewModel& m_viewModel;
    const Kind m_kind;
    const std::span<const FrameColumn> m_columns;
    const bool m_aiShown; // the AI column's visibility, fixed when the table is built
    std::vector<double> m_widths;
};

} // namespace halvorn::app
