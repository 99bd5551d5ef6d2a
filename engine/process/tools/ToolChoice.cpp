/*
 * Translates the tool choice to and from its settings text; the three texts written here read back
 * as the same choice, and unknown text falls back to Auto.
 */
#include "process/tools/ToolChoice.h"

namespace halvorn {

ToolChoice ToolChoiceFromText(std::string_view text) {
    if (text == "rcastro") {
        return ToolChoice::RcAstro;
    }
    if (text == "starnetastro") {
        return ToolChoice::StarNetAstro;
    }
    return ToolChoice::Auto;
}

std::string ToolChoiceText(ToolChoice choice) {
    switch (choice) {
    case ToolChoice::RcAstro:
        return "rcastro";
    case ToolChoice::StarNetAstro:
        return "starnetastro";
    case ToolChoice::Auto:
        break;
    }
    return "auto";
}

} // namespace halvorn
