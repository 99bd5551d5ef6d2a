/*
 * Picks from a list of frame rows those without an error whose verdict equals the text exactly,
 * case included, and returns the same pointers in their old order.
 */
#include "viewmodels/common/VerdictRows.h"

#include "viewmodels/common/FrameRow.h"

#include <algorithm>
#include <iterator>

namespace halvorn::app {

std::vector<FrameRow*> VerdictRows::Of(const std::vector<FrameRow*>& rows, const QString& verdict) {
    const std::string wanted = verdict.toStdString();
    std::vector<FrameRow*> matching;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(matching),
                 [&](const FrameRow* row) { return !row->Result().Error && row->Result().Verdict == wanted; });
    return matching;
}

} // namespace halvorn::app
