#include "process/BlurOptions.h"

#include "common/NumberCulture.h"
#include "common/SameValue.h"
#include "process/OptionTexts.h"

#include <fmt/format.h>

namespace halvorn {

namespace {
constexpr double NeutralSharpening = 0.5;
} // namespace

std::vector<std::string> BlurOptions::Arguments() const {
    if (CorrectOnly) {
        return {"--correct-only"};
    }
    std::vector<std::string> arguments;
    if (SharpenStars != NeutralSharpening) {
        arguments.insert(arguments.end(), {"--ss", F(SharpenStars)});
    }
    if (SharpenNonstellar != NeutralSharpening) {
        arguments.insert(arguments.end(), {"--sn", F(SharpenNonstellar)});
    }
    if (StarHalos != 0) {
        arguments.insert(arguments.end(), {"--ash", F(StarHalos)});
    }
    if (!AutoPsf) {
        arguments.insert(arguments.end(), {"--no-ansp", "--nsd", F(PsfDiameter)});
    }
    return arguments;
}

std::string BlurOptions::F(double value) {
    return CommandLineNumber(value);
}

bool BlurOptions::operator==(const BlurOptions& other) const {
    return SameValue(SharpenStars, other.SharpenStars) && SameValue(SharpenNonstellar, other.SharpenNonstellar) &&
           SameValue(StarHalos, other.StarHalos) && AutoPsf == other.AutoPsf &&
           SameValue(PsfDiameter, other.PsfDiameter) && CorrectOnly == other.CorrectOnly;
}

std::string BlurOptions::ToString(const NumberCulture& culture) const {
    return fmt::format("BlurOptions {{ SharpenStars = {}, SharpenNonstellar = {}, StarHalos = {}, AutoPsf = {}, "
                       "PsfDiameter = {}, CorrectOnly = {} }}",
                       culture.RoundTrip(SharpenStars), culture.RoundTrip(SharpenNonstellar),
                       culture.RoundTrip(StarHalos), RecordFlag(AutoPsf), culture.RoundTrip(PsfDiameter),
                       RecordFlag(CorrectOnly));
}

} // namespace halvorn
