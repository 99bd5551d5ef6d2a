#pragma once

#include "workflow/ColourPictureOption.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace halvorn::app {

class FrameRow;
class HandOffsPanel;

// Colour pictures from the mono stacks of one target: which ones the scanned sessions offer (RGB, LRGB, HOO, SHO),
// for the selected frame's target or any other, and how deep each red, green and blue stack may go to match the
// others. Built with the hand-offs (the sessions and their filter roles) and what it asks the window: the selected
// row and whether a scan or a stack runs. UI thread only.
class ColourPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool HasColourOptions READ HasColourOptions NOTIFY HasColourOptionsChanged)

public:
    struct Needs {
        HandOffsPanel& HandOffs;
        std::function<const FrameRow*()> SelectedRow;
        std::function<bool()> IsBusy; // a scan or a stack runs
    };

    explicit ColourPanel(Needs needs, QObject* parent = nullptr);

    // Every colour picture the scan offers, target by target; only the sessions of the target (trimmed, ignoring
    // case) when one is given. The options point into the rows: use them before the sessions are rebuilt.
    std::vector<ColourPictureOption> ColourOptions(const std::optional<QString>& target = std::nullopt) const;
    // The options of the selected frame's target; empty without one.
    std::vector<ColourPictureOption> ColourOptionsForSelected() const;
    // A colour picture can be made now for the selected frame's target.
    bool HasColourOptions() const { return m_hasColourOptions; }

    // Looks again after a change of the selection, the sessions, their filter types or the work that runs.
    void Refresh();

signals:
    void HasColourOptionsChanged();

private:
    Needs m_needs;
    bool m_hasColourOptions = false;
};

} // namespace halvorn::app
