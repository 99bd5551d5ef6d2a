#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// Where the catalogue's tables come from: the text of a table by its file name ("messier.csv"), or none when there
// is no such table. The shared catalogue reads the tables compiled into the engine; tests hand in small ones.
using CatalogTables = std::function<std::optional<std::string_view>(std::string_view fileName)>;

// One comma-separated catalogue table: a header line naming the columns, then one row per line that is not empty.
// A double quote toggles a quoted state and is dropped; a comma outside quotes ends a field; a line ending in a
// comma has an empty last field. The text must outlive the table.
class CatalogTable {
public:
    // One row: a field per header column, empty when the line has fewer fields.
    class Row {
    public:
        Row(const CatalogTable& table, std::vector<std::string> fields);

        // The field of the named column; a column the header does not name throws std::out_of_range.
        const std::string& operator[](std::string_view column) const;

    private:
        const CatalogTable& m_table;
        std::vector<std::string> m_fields;
    };

    // The named table from the source; throws std::runtime_error "Missing embedded catalogue <name>" when absent.
    static CatalogTable Open(const CatalogTables& tables, std::string_view fileName);
    CatalogTable(std::string fileName, std::string_view text);

    // Calls visit with each row in table order, splitting one line at a time.
    void ForEachRow(const std::function<void(const Row&)>& visit) const;

    // One line split into fields by the rule above.
    static std::vector<std::string> SplitCsv(std::string_view line);

private:
    std::string m_fileName;
    std::string_view m_text;
    std::vector<std::string> m_columns;
    std::string_view m_rows;
};

} // namespace halvorn
