#pragma once

#include <QString>

namespace halvorn {
struct FrameResult;
}

namespace halvorn::app {

// One sentence, with a leading blank, on a streak, a faint-light elongation or a lopsided tail of the frame's
// stars, judged against the default grading thresholds; empty when none shows. Appended to star-profile texts.
QString SmearNote(const FrameResult& result);

} // namespace halvorn::app
