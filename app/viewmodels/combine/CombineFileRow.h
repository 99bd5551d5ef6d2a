#pragma once

#include "colour/StackFiles.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvorn::app {

class FilterColours;

// One stack file of the colour-picture window: its description from the header, a line of facts, and the filter
// role the user sees in its row (guessed from FILTER or the name, changeable). UI thread only.
class CombineFileRow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Path READ Path CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)
    Q_PROPERTY(int RoleIndex READ RoleIndex WRITE SetRoleIndex NOTIFY RoleIndexChanged)
    Q_PROPERTY(QColor Bar READ Bar NOTIFY RoleIndexChanged)

public:
    // The role letters in the order of every role choice, sort and index.
    static constexpr std::string_view RoleLetters = "LRGBHOS";
    // The index of "Not used", the last entry of RoleNames.
    static constexpr int NotUsedIndex = 7;
    // The eight entries of the role choice: the seven filters, then "Not used".
    static const QStringList& RoleNames();

    CombineFileRow(StackFile file, const FilterColours& colours, QObject* parent = nullptr);

    const StackFile& File() const { return m_file; }
    QString Name() const;
    QString Path() const { return QString::fromStdString(m_file.Path); }
    const QString& Detail() const { return m_detail; }
    int RoleIndex() const { return m_roleIndex; }
    void SetRoleIndex(int index);
    // The letter at RoleIndex; none for "Not used" or an index outside the seven filters.
    std::optional<char> Role() const;
    // The filter's colour, transparent without a role.
    QColor Bar() const;

    // "Width × Height · target · FILTER f (or no FILTER in the header) · color: its brightness is used".
    static QString DetailOf(const StackFile& file);

signals:
    void RoleIndexChanged();

private:
    StackFile m_file;
    const FilterColours& m_colours;
    QString m_detail;
    int m_roleIndex;
};

} // namespace halvorn::app
