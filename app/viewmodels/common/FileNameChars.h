#pragma once

#include <QString>

namespace halvorn::app {

// A name made fit for a file on any common system: control characters and "/\<>:"|?*" become "_", and blanks too
// unless `keepBlanks`, so a file keeps its name when it is copied to another system.
QString FileNameChars(QString name, bool keepBlanks);

} // namespace halvorn::app
