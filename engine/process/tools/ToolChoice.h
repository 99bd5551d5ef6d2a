#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// Which program does a tool that both RC-Astro and another maker's program can do ("sxt" with StarNet2, "nxt" with
// DeepSNR). The settings store it as text.
enum class ToolChoice {
    Auto = 0,         // RC-Astro when it has the tool, else the other program when that is found ("auto")
    RcAstro = 1,      // always RC-Astro ("rcastro")
    StarNetAstro = 2, // always the other program, found or not ("starnetastro")
};

// "rcastro" and "starnetastro" give their choices; any other text, the empty one included, gives Auto.
ToolChoice ToolChoiceFromText(std::string_view text);
// "auto", "rcastro" or "starnetastro".
std::string ToolChoiceText(ToolChoice choice);

} // namespace halvorn
