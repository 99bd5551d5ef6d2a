#pragma once

#include "services/FilterColours.h"
#include "services/NightVision.h"
#include "services/Palette.h"

#include <QBrush>

namespace halvorn::app {

class FrameImageSource;

// What every frame row of a run shares: the brushes of the verdicts and cells (mapped once, since night vision
// never changes in a run), the filter colours, and the switches of the list's labels. Owned by the main view
// model; rows keep a reference. UI thread only.
class FrameRowLook {
public:
    explicit FrameRowLook(const NightVision& night);

    const FilterColours& Filters() const { return m_filters; }
    const QBrush& Green() const { return m_green; }
    const QBrush& Red() const { return m_red; }
    const QBrush& Amber() const { return m_amber; }
    const QBrush& GreenSoft() const { return m_greenSoft; }  // alpha 38
    const QBrush& GreenTint() const { return m_greenTint; }  // alpha 14
    const QBrush& RedSoft() const { return m_redSoft; }      // alpha 42
    const QBrush& RedTint() const { return m_redTint; }      // alpha 22
    const QBrush& AmberSoft() const { return m_amberSoft; }  // alpha 38
    const QBrush& Text() const { return m_text; }
    const QBrush& Transparent() const { return m_transparent; }

    // The list leaves out a label piece that every listed frame shares. Whether either switch changed.
    bool SetListShows(bool filter, bool exposure);
    bool ShowsFilter() const { return m_showFilter; }
    bool ShowsExposure() const { return m_showExposure; }
    // In viewer mode the list shows plain file names.
    bool ShowFileNames = false;
    // The loader rows ask for their pictures; none while the window shows no pictures (the rows then ask nothing).
    FrameImageSource* Images = nullptr;

private:
    FilterColours m_filters;
    Palette m_palette;
    QBrush m_green;
    QBrush m_red;
    QBrush m_amber;
    QBrush m_greenSoft;
    QBrush m_greenTint;
    QBrush m_redSoft;
    QBrush m_redTint;
    QBrush m_amberSoft;
    QBrush m_text;
    QBrush m_transparent;
    bool m_showFilter = true;
    bool m_showExposure = true;
};

} // namespace halvorn::app
