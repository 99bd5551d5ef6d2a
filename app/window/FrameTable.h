#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

#include <array>

namespace halvorn::app {

class MainViewModel;

// One column of the frame list.
struct FrameColumn {
    const char* Title;
    const char* Member; // the sort member a header click sorts by
    const char* Tip;    // the header's tooltip, or empty
    double Width;
    double Minimum;
};

// The frame list as a table: the view model's shown rows, seven columns (the AI column built but hidden), every
// cell's "item" the row's FrameRow. It keeps the user's column widths (never under a column's minimum), the
// header texts with the sort mark, and sorts by a clicked header through the view model. In viewer mode only the
// first column shows, across the whole table; leaving it brings the other columns back as they were.
class FrameTable final : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(QStringList Headers READ Headers NOTIFY HeadersChanged)
    Q_PROPERTY(QStringList Tips READ Tips CONSTANT)
    // Whether each column shows (the AI column never does; in viewer mode only the first).
    Q_PROPERTY(QVariantList Shown READ Shown NOTIFY widthsChanged)

public:
    static constexpr int ItemRole = Qt::UserRole + 1;
    static constexpr int AiColumn = 5;
    static const std::array<FrameColumn, 7>& Columns();

    FrameTable(MainViewModel& viewModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{ItemRole, "item"}}; }

    QStringList Headers() const;
    QStringList Tips() const;
    QVariantList Shown() const;
    // A column's width in a table of that width: 0 for a hidden column.
    Q_INVOKABLE double WidthOf(int column, double tableWidth) const;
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
    const bool m_aiShown; // the AI column's visibility, fixed when the table is built
    std::array<double, 7> m_widths{};
};

} // namespace halvorn::app
