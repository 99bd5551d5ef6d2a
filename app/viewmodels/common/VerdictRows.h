#pragma once

#include <QString>

#include <vector>

namespace halvorn::app {

class FrameRow;

// The rows a verdict's actions take: those without error whose verdict is the text ("good" or "bad").
struct VerdictRows {
    static std::vector<FrameRow*> Of(const std::vector<FrameRow*>& rows, const QString& verdict);
};

} // namespace halvorn::app
