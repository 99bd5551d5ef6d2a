#include "viewmodels/frames/FramesPanel.h"

#include "viewmodels/PropertyRule.h"

namespace halvorn::app {

void FramesPanel::Count(std::span<FrameRow* const> rows) {
    int good = 0;
    int bad = 0;
    for (const FrameRow* row : rows) {
        const auto& result = row->Result();
        good += !result.Error && result.Verdict == "good" ? 1 : 0;
        bad += result.Verdict == "bad" ? 1 : 0;
    }
    if (Assign(m_frameCount, static_cast<int>(rows.size()))) {
        emit FrameCountChanged();
    }
    if (Assign(m_goodCount, good)) {
        emit GoodCountChanged();
    }
    if (Assign(m_badCount, bad)) {
        emit BadCountChanged();
    }
}

void FramesPanel::SetResultSummary(const QString& text) {
    if (Assign(m_resultSummary, text)) {
        emit ResultSummaryChanged();
    }
}

} // namespace halvorn::app
