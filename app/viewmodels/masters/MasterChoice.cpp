/*
 * Builds the "None" entry and turns a choice into what its readers take: the master's path, the
 * map for the window's lists and a line of text.
 */
#include "viewmodels/masters/MasterChoice.h"

#include <fmt/format.h>

namespace halvorn::app {

MasterChoice MasterChoice::None() {
    return {.Display = "None"};
}

std::optional<std::string> MasterChoice::Path() const {
    if (!Master) {
        return std::nullopt;
    }
    return Master->Path;
}

QVariantMap MasterChoice::ToMap() const {
    return {{QStringLiteral("Display"), QString::fromStdString(Display)},
            {QStringLiteral("Path"), Master ? QVariant(QString::fromStdString(Master->Path)) : QVariant()},
            {QStringLiteral("Recommended"), Recommended}};
}

std::string MasterChoice::ToString() const {
    // The doubled braces print as single ones; a choice without a master reads "Master = none".
    return fmt::format("MasterChoice {{ Master = {}, Display = {}, Recommended = {} }}",
                       Master ? Master->ToString() : std::string("none"), Display, Recommended);
}

} // namespace halvorn::app
