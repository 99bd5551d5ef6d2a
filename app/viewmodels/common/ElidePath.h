#pragma once

#include <QFont>
#include <QString>

namespace halvorn::app {

// A path shortened to a width by dropping whole folder names from its middle and putting "…" in their place, so
// that its start (the first name, with a leading "/") and its last name always stay readable: "/home/…/M31/Ha".
// A path that fits is returned as it is; when even the first and last names with "…" do not fit, that shortest
// form is returned. Widths are in the font's pixels.
QString ElidePath(const QString& text, const QFont& font, double width);

} // namespace halvorn::app
