/*
 * Puts a plate solution into one line of text and saves the selected frame's solution as a WCS
 * file. DescribeSolution works from its arguments alone, while SaveWcsFile finds the solution
 * through the row selected in the shared panel state. A save passes its checks before the disk is
 * touched, and each way out reports once through m_needs.Status, with true for a refusal or
 * failure.
 */
#include "viewmodels/sky/SkyPanel.h"

#include "common/SaveFailure.h"
#include "pictures/FitsReader.h"
#include "sky/WcsFile.h"
#include "stores/AtomicFile.h"
#include "viewmodels/common/FrameRow.h"

#include <cmath>
#include <exception>
#include <filesystem>

namespace halvorn::app {

namespace {

constexpr double HoursPerDay = 24;
constexpr double DegreesPerHour = 15;
constexpr double MinutesPerUnit = 60;
constexpr double FullTurn = 360;
constexpr double UpTolerance = 0.5; // degrees either side of 0 that still read as "north is up"
constexpr double HalfTurn = 180;

// Pads but does not cut: 5 becomes "05", while a three-digit value keeps its digits.
QString TwoDigits(int value) {
    return QString::number(value).rightJustified(2, '0');
}

QString Text(const NumberCulture& culture, double value, const char* pattern) {
    return QString::fromStdString(culture.Format(value, pattern));
}

// A solution read back from a damaged record can hold NaN; FITS header numbers cannot, so such a file would be
// written "successfully" and be read as no solution by every other program.
bool IsFinite(const PlateSolution& solution) {
    return std::isfinite(solution.RaDeg) && std::isfinite(solution.DecDeg) && std::isfinite(solution.CdXX) &&
           std::isfinite(solution.CdXY) && std::isfinite(solution.CdYX) && std::isfinite(solution.CdYY);
}

} // namespace

// Null when no row is selected. The pointer is borrowed from the row, so it is for immediate use.
const FrameResult* SkyPanel::SelectedFrame() const {
    const FrameRow* row = m_needs.State.SelectedRow();
    return row != nullptr ? &row->Result() : nullptr;
}

SkyPanel::SkyPanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {
    InitSkyStyle();
}

QString SkyPanel::DescribeSolution(const PlateSolution& solution, const NumberCulture& culture) {
    // fmod keeps the sign of its first operand, so a day is added and the remainder taken again:
    // −15° gives −1 h, then 23 h, and 375° gives 1 h.
    const double hours = std::fmod(std::fmod(solution.RaDeg / DegreesPerHour, HoursPerDay) + HoursPerDay, HoursPerDay);
    const int raHours = static_cast<int>(std::trunc(hours));
    // Minutes are cut, not rounded, so they cannot read 60: 83.9° is 5.593 h, shown as 05h 35m.
    const int raMinutes = static_cast<int>(std::trunc((hours - raHours) * MinutesPerUnit));
    // The magnitude is split and the sign written apart, since a whole-degree part of 0 would lose
    // it: −0.5° reads "−00° 30′".
    const double dec = std::abs(solution.DecDeg);
    const int decDegrees = static_cast<int>(std::trunc(dec));
    const int decMinutes = static_cast<int>(std::trunc((dec - decDegrees) * MinutesPerUnit));
    const QString sign = solution.DecDeg < 0 ? QString(QChar(0x2212)) : QString("+");
    const double turn = std::fmod(std::fmod(solution.RotationDeg, FullTurn) + FullTurn, FullTurn);
    QString orientation;
    // Both ends of the circle count as up, so 0.3° and 359.7° read alike.
    if (turn < UpTolerance || turn > FullTurn - UpTolerance) {
        orientation = "north is up";
    } else if (turn <= HalfTurn) {
        // Past a half turn the shorter way round is given: 350° reads as 10° counter-clockwise,
        // while exactly 180° stays clockwise.
        orientation = "north is " + Text(culture, turn, "0") + "° clockwise from up";
    } else {
        orientation = "north is " + Text(culture, FullTurn - turn, "0") + "° counter-clockwise from up";
    }
    return "RA " + TwoDigits(raHours) + "h " + TwoDigits(raMinutes) + "m, Dec " + sign + TwoDigits(decDegrees) + "° " +
           TwoDigits(decMinutes) + "′ · field " + Text(culture, solution.FovWidthDeg, "0.0") + "° × " +
           Text(culture, solution.FovHeightDeg, "0.0") + "° · " + Text(culture, solution.PixelScaleArcsec, "0.0") +
           "″/px · " + orientation + " · " + QString::number(solution.Matched) + " stars matched";
}

void SkyPanel::SaveWcsFile(const QString& path) {
    // No stack is ever on screen yet, so the solution is always the selected frame's.
    const FrameResult* frame = SelectedFrame();
    const PlateSolution* solution = frame != nullptr && frame->Plate ? &*frame->Plate : nullptr;
    if (solution == nullptr || !solution->HasWcs()) {
        m_needs.Status("There is no sky solution to save for this picture.", true);
        return;
    }
    // Refused before AtomicFile is reached, so a file already at the path is left as it was.
    if (!IsFinite(*solution)) {
        m_needs.Status("The sky solution holds values that are not numbers, so it was not saved.", true);
        return;
    }
    const bool flipY = FitsReader::IsPicture(frame->Path);
    const std::filesystem::path target = path.toStdString();
    try {
        // The text is made before Write is entered, so a solution the writer rejects throws before
        // any writing starts.
        AtomicFile::Write(target, WcsFile::Text(*solution, flipY));
    } catch (const std::exception& error) {
        // The file system's refusal (std::system_error) or a solution the writer cannot write (invalid_argument).
        m_needs.Status(QString::fromStdString(SaveFailure::Sentence("the sky solution", target.filename().string(),
                                                                    target, error)),
                       true);
        // Without this return the success message below would replace the failure in the status
        // line.
        return;
    }
    m_needs.Status("Sky solution saved as " + QString::fromStdString(target.filename().string()) +
                 (flipY ? " (pixel (1,1) is the picture's top-left)." : "."),
             false);
}

} // namespace halvorn::app
