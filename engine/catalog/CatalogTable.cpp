/*
 * Reads a comma-separated table lazily: construction splits only the header, and the remaining
 * text stays a view that ForEachRow cuts into lines on each pass. Each line becomes a temporary
 * Row with its own field strings and a reference to the table, through which column names are
 * resolved to positions.
 */
#include "catalog/CatalogTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace halvorn {

namespace {

// The next line of text (without its line end), advancing past it; "\r\n" and "\n" both end a line.
std::string_view NextLine(std::string_view& text) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a further line end the whole rest is the line and text becomes empty, which ends the
    // loop in ForEachRow.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

CatalogTable::Row::Row(const CatalogTable& table, std::vector<std::string> fields)
    : m_table(table), m_fields(std::move(fields)) {}

const std::string& CatalogTable::Row::operator[](std::string_view column) const {
    // A static text, so the returned reference stays valid for a line shorter than the header.
    static const std::string Empty;
    const auto& columns = m_table.m_columns;
    const auto found = std::find(columns.begin(), columns.end(), column);
    if (found == columns.end()) {
        throw std::out_of_range(fmt::format("The catalogue table {} has no column \"{}\"", m_table.m_fileName, column));
    }
    const auto index = static_cast<size_t>(found - columns.begin());
    return index < m_fields.size() ? m_fields[index] : Empty;
}

CatalogTable CatalogTable::Open(const CatalogTables& tables, std::string_view fileName) {
    const auto text = tables(fileName);
    if (!text) {
        throw std::runtime_error(fmt::format("Missing embedded catalogue {}", fileName));
    }
    return CatalogTable(std::string(fileName), *text);
}

CatalogTable::CatalogTable(std::string fileName, std::string_view text)
    : m_fileName(std::move(fileName)), m_text(text) {
    // NextLine moves m_rows past the header, so it must run before any row is visited.
    m_rows = m_text;
    m_columns = SplitCsv(NextLine(m_rows));
}

void CatalogTable::ForEachRow(const std::function<void(const Row&)>& visit) const {
    // A copy is consumed, so the table can be walked repeatedly.
    std::string_view rest = m_rows;
    while (!rest.empty()) {
        const std::string_view line = NextLine(rest);
        if (!line.empty()) {
            visit(Row(*this, SplitCsv(line)));
        }
    }
}

std::vector<std::string> CatalogTable::SplitCsv(std::string_view line) {
    // Starting with one field makes n separating commas give n + 1 fields: a,"b,c", gives "a",
    // "b,c" and an empty one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace halvorn
