/*
 * Formats a result as one text, with the message inserted unescaped.
 */
#include "stores/FileAssociationResult.h"

namespace halvorn::app {

std::string FileAssociationResult::ToString() const {
    return std::string("FileAssociationResult { Ok = ") + (Ok ? "True" : "False") + ", Message = " + Message + " }";
}

} // namespace halvorn::app
