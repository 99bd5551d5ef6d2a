/*
 * Gives each picture turn its enumerator's spelling as text; a number outside the five members
 * yields Unknown instead of an error.
 */
#include "edit/PictureTurn.h"

namespace halvorn {

std::string_view ToString(PictureTurn turn) {
    switch (turn) {
    case PictureTurn::RotateLeft90:
        return "RotateLeft90";
    case PictureTurn::RotateRight90:
        return "RotateRight90";
    case PictureTurn::Rotate180:
        return "Rotate180";
    case PictureTurn::Mirror:
        return "Mirror";
    case PictureTurn::Flip:
        return "Flip";
    }
    return "Unknown";
}

} // namespace halvorn
