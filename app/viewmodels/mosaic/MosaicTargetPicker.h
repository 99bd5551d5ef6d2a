#pragma once

#include "viewmodels/handoffs/MosaicSourceChoice.h"

#include <string>
#include <vector>

namespace halvorn::app {

// The mosaic window's list of offered targets: which are panels already, which the user ticked, which the search
// keeps. Rows are made anew on every refresh, so a refresh drops the ticks. Plain data; the model announces changes.
class MosaicTargetPicker {
public:
    struct Row {
        MosaicSourceChoice Choice;
        bool IsSelected = false;
        bool AlreadyAdded = false;

        // "Added" once the target is a panel, else the choice's own word.
        const std::string& Badge() const;
    };

    // Rows for the offered choices: a choice is added when a panel stands for its id (ignoring case) or its stored
    // stack is a panel's file (exactly).
    void Refresh(std::vector<MosaicSourceChoice> choices, const std::vector<std::string>& panelPaths,
                 const std::vector<std::string>& panelSourceIds);
    // Keeps the rows in which each word of the text occurs (ignoring case) in the title, subtitle or group.
    void SetSearch(const std::string& text);
    const std::string& Search() const { return m_search; }
    // Ticks or unticks the row of the id; an added row stays unticked. False when nothing changed.
    bool SetSelected(const std::string& id, bool selected);
    // Ticks every row the search keeps that is not added yet. False when nothing changed.
    bool SelectAllVisible();

    const std::vector<Row>& Rows() const { return m_rows; }
    // The positions in Rows() of the rows the search keeps, in order.
    const std::vector<std::size_t>& Filtered() const { return m_filtered; }
    // The ticked choices not added yet, in the offered order.
    std::vector<MosaicSourceChoice> SelectedChoices() const;
    int SelectedCount() const;
    // "Select targets above", or "Add 2 selected targets".
    std::string AddText() const;

private:
    void ApplyFilter();

    std::vector<Row> m_rows;
    std::vector<std::size_t> m_filtered;
    std::string m_search;
};

} // namespace halvorn::app
