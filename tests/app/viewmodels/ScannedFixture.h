#pragma once

#include "ViewModelFixture.h"

#include <string>
#include <vector>

namespace halvorn::app {

// A measured light frame of a target and filter that grades good by itself; a Bayer frame is measured binned.
inline FrameResult ScannedLight(const std::string& path, const std::string& object, const std::string& filter,
                                bool bayer = false, const std::string& exposure = "300",
                                const std::string& dateObs = "2024-03-09T23:30:00") {
    FrameResult result;
    result.Path = path;
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    result.CoherentEllip = 0.02;
    result.Object = object;
    result.Filter = filter;
    result.ExpTime = exposure;
    result.AnalysisBin = bayer ? 2 : 1;
    result.DateObs = dateObs;
    return result;
}

// The main view model with frames inserted, graded and grouped as at the end of a scan.
class ScannedFixture : public ViewModelFixture {
protected:
    void Scan(const std::vector<FrameResult>& frames) {
        for (const auto& frame : frames) {
            m_viewModel.Frames()->InsertRow(frame);
        }
        m_viewModel.Rail()->RebuildTargets();
        m_viewModel.Rail()->RebuildSessions();
        m_viewModel.ScanRuns().Rejudge();
        m_services.Settle();
    }
    void Select(const std::string& path) {
        m_viewModel.Frames()->SetSelectedRow(m_viewModel.Frames()->RowOf(QString::fromStdString(path)));
        m_services.Settle();
    }
};

} // namespace halvorn::app
