/*
 * Keeps the offered targets as rows, with the search result as a separate list of positions into
 * them. Ticks sit in the rows, so a new search changes what is listed but not what is ticked, and
 * the selection counts hidden rows too. Refresh rebuilds the rows and then the positions, which
 * would otherwise point into the old list.
 */
#include "viewmodels/mosaic/MosaicTargetPicker.h"

#include "common/AsciiCase.h"

#include <algorithm>
#include <sstream>

namespace halvorn::app {

// Returns a reference, hence the static string; the other one lives in the row and is gone after
// the next Refresh.
const std::string& MosaicTargetPicker::Row::Badge() const {
    static const std::string added = "Added";
    return AlreadyAdded ? added : Choice.Badge;
}

void MosaicTargetPicker::Refresh(std::vector<MosaicSourceChoice> choices, const std::vector<std::string>& panelPaths,
                                 const std::vector<std::string>& panelSourceIds) {
    m_rows.clear();
    for (MosaicSourceChoice& choice : choices) {
        const bool idAdded = std::ranges::any_of(
            panelSourceIds, [&](const std::string& id) { return EqualsIgnoringCase(id, choice.Id); });
        // A choice without a stored path can only match by its id.
        const bool pathAdded = choice.ExistingPath && std::ranges::find(panelPaths, *choice.ExistingPath) !=
                                                          panelPaths.end();
        // Both matches are worked out beforehand, because the move empties the choice they read.
        m_rows.push_back(Row{.Choice = std::move(choice), .AlreadyAdded = idAdded || pathAdded});
    }
    ApplyFilter();
}

void MosaicTargetPicker::SetSearch(const std::string& text) {
    m_search = text;
    ApplyFilter();
}

// Splits the search at whitespace. Every word must occur, but each may do so in a different field.
// An empty or blank search gives no words, and all_of over none is true, so all rows are kept.
void MosaicTargetPicker::ApplyFilter() {
    std::vector<std::string> words;
    std::istringstream stream(m_search);
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    m_filtered.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const MosaicSourceChoice& choice = m_rows[i].Choice;
        const bool kept = std::ranges::all_of(words, [&](const std::string& word) {
            return ContainsIgnoringCase(choice.Title, word) || ContainsIgnoringCase(choice.Subtitle, word) ||
                   ContainsIgnoringCase(choice.Group, word);
        });
        if (kept) {
            m_filtered.push_back(i);
        }
    }
}

bool MosaicTargetPicker::SetSelected(const std::string& id, bool selected) {
    for (Row& row : m_rows) {
        if (row.Choice.Id == id) {
            // Ticking an added row comes out as unticked, so it normally reports no change.
            const bool next = selected && !row.AlreadyAdded;
            if (row.IsSelected == next) {
                return false;
            }
            row.IsSelected = next;
            return true;
        }
    }
    return false;
}

// Goes through the filtered positions only; ticks on rows the search hides stay as they were.
bool MosaicTargetPicker::SelectAllVisible() {
    bool changed = false;
    for (const std::size_t index : m_filtered) {
        Row& row = m_rows[index];
        if (!row.AlreadyAdded && !row.IsSelected) {
            row.IsSelected = true;
            changed = true;
        }
    }
    return changed;
}

// Runs over all rows, so a target ticked before the search was narrowed is still included.
std::vector<MosaicSourceChoice> MosaicTargetPicker::SelectedChoices() const {
    std::vector<MosaicSourceChoice> chosen;
    for (const Row& row : m_rows) {
        if (row.IsSelected && !row.AlreadyAdded) {
            chosen.push_back(row.Choice);
        }
    }
    return chosen;
}

int MosaicTargetPicker::SelectedCount() const {
    // Same condition as in SelectedChoices, so the number on the button matches what gets added.
    return static_cast<int>(
        std::ranges::count_if(m_rows, [](const Row& row) { return row.IsSelected && !row.AlreadyAdded; }));
}

std::string MosaicTargetPicker::AddText() const {
    const int count = SelectedCount();
    if (count <= 0) {
        return "Select targets above";
    }
    return "Add " + std::to_string(count) + " selected target" + (count == 1 ? "" : "s");
}

} // namespace halvorn::app
