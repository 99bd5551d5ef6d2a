#pragma once

#include "workflow/report/ReportLoss.h"
#include "workflow/report/ReportRow.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// One sentence under a frame of the report, with its colour ("#RRGGBB").
struct ReportReason {
    std::string Text;
    std::string Colour;

    bool operator==(const ReportReason&) const = default;
};

// One frame of the night report: the stored facts the report was built from and the texts its card shows.
struct ReportFrame {
    ReportRow Row;
    std::string Filter = "-"; // "-" when the frame names none
    double Exposure = 0;      // seconds; 0 when missing, unreadable or not above 0
    UtcTime Utc{};            // start of the exposure

    // Everything but the exact verdict "bad" is kept.
    bool Kept() const;
    std::optional<LossKind> LossOf() const; // none for a kept frame
    std::string Colour() const;             // green when kept, else its loss's colour
    std::string VerdictText() const;        // "Kept" or "Rejected"
    std::string VerdictColour() const;

    std::optional<double> FwhmArcsec() const;
    // The star size in the camera's own pixels: a colour frame is measured on its 2x2-binned plane, so its
    // measured size is doubled back here.
    std::optional<double> FwhmPx() const;
    std::optional<std::string> PierSide() const; // "East", "West" or none

    std::string Number() const; // the file's trailing frame number, or its whole name
    std::string Title() const;  // "Frame 0042, Ha, 300 s, pier east"
    std::string BigValue() const;
    std::string StarSize() const;
    std::string StarsFound() const;
    std::string Altitude() const;
    std::string Brightness() const;
    std::string Elongation() const;
    std::string Halo() const;
    std::vector<ReportReason> Reasons() const;

    // A reason text as a sentence of the report: the night's instead of the session's, a capital first letter
    // and a closing full stop.
    static std::string Sentence(std::string text);
};

} // namespace halvorn
