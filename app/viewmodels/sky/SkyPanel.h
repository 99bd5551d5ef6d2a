#pragma once

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "viewmodels/StatusReport.h"

#include <QObject>
#include <QString>

#include <functional>

namespace halvorn::app {

// The sky of the frame on screen: its solution described in one line, and saved as a ".wcs" file. It reads the
// selected frame through what it is built with. UI thread only.
class SkyPanel final : public QObject {
    Q_OBJECT

public:
    // The record of the frame on screen, or none.
    using SelectedFrame = std::function<const FrameResult*()>;

    SkyPanel(StatusReport status, SelectedFrame selected, QObject* parent = nullptr);

    // "RA 05h 35m, Dec −05° 23′ · field 0.5° × 0.3° · 0.3″/px · north is up · 412 stars matched".
    static QString DescribeSolution(const PlateSolution& solution, const NumberCulture& culture);
    // Writes the selected frame's sky solution as a header-only FITS ".wcs" file (through "<path>.part") and says
    // so in the status line; an ordinary picture's rows run top-down, so its Y axis is turned round.
    Q_INVOKABLE void SaveWcsFile(const QString& path);

private:
    StatusReport m_status;
    SelectedFrame m_selected;
};

} // namespace halvorn::app
