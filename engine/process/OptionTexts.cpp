/*
 * Turns numbers and flags into text that is the same under every user culture.
 */
#include "process/OptionTexts.h"

#include "common/NumberCulture.h"

namespace halvorn {

std::string CommandLineNumber(double value) {
    return NumberCulture::Invariant().Format(value, "0.###");
}

const char* RecordFlag(bool value) {
    return value ? "True" : "False";
}

} // namespace halvorn
