/*
 * Makes synthetic pictures for a command line and prints the truth about them as JSON. RunSynth
 * checks the kind, lets SynthWords turn the remaining words into settings, and hands the part that
 * the kind needs to one of three writers. The parser walks the words with a single index, m_at,
 * which its value readers move on, so the order in which they are called is the order in which the
 * words are read.
 */
#include "Commands.h"
#include "FitsOutput.h"

#include "common/InvariantNumber.h"
#include "support/SyntheticSession.h"

#include <fmt/format.h>

#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using testing::SynthLight;
using testing::SynthMasters;
using testing::SynthSession;
using testing::SynthSky;

constexpr std::string_view Usage =
    "synth field|masters|session --out DIR [--seed N] [--width N] [--height N] [--float] [--bayer PATTERN] "
    "[--sky V] [--gradient GX GY] [--noise V] [--stars N] [--fwhm V] [--exposure S] [--frames N] [--shift PX] "
    "[--rotation DEG] [--scale-jitter V] [--flux-jitter V] [--dimmed] [--other-size] [--unreadable] [--trail] "
    "[--sky-at RA DEC --stardb FILE] [--dark-exposure S] [--flat-exposure S] [--bias V] [--hot N] [--vignetting V] "
    "[--dust N]";

// Reads the words after the kind into the three settings; each kind uses what concerns it.
class SynthWords {
public:
    explicit SynthWords(Arguments args) : m_args(args) {}

    void Parse(std::optional<std::string>& out, SynthSession& session, SynthMasters& masters) {
        SynthLight& light = session.Light;
        // Starts at 1 because word 0 is the kind. After each round m_at stands on the last word
        // the option used, and the loop's own step moves past it.
        for (m_at = 1; m_at < m_args.size(); ++m_at) {
            // Bound to the word itself and not to m_at, so it still names the option after Text
            // has moved on to the value.
            const std::string& option = m_args[m_at];
            if (option == "--out") {
                out = Text(option);
            } else if (option == "--seed") {
                // One option feeds both the light frames and the masters, so that either writer
                // gets the same value. The lower bound of 0 keeps a negative number from becoming
                // a huge seed in the unsigned cast.
                light.Seed = masters.Seed = static_cast<std::uint64_t>(Whole(option, 0));
            } else if (option == "--width") {
                light.Width = masters.Width = Whole(option, 16);
            } else if (option == "--height") {
                light.Height = masters.Height = Whole(option, 16);
            } else if (option == "--float") {
                light.Float = masters.Float = true;
            } else if (option == "--bayer") {
                light.Bayer = masters.Bayer = Text(option);
            } else if (option == "--sky") {
                light.Sky = Number(option);
            } else if (option == "--gradient") {
                // Each call takes one word, and separate statements fix their order: "--gradient 3
                // -2" gives GradientX 3 and GradientY -2.
                light.GradientX = Number(option);
                light.GradientY = Number(option);
            } else if (option == "--noise") {
                light.Noise = masters.Noise = Number(option);
            } else if (option == "--stars") {
                light.Stars = Whole(option, 0);
            } else if (option == "--fwhm") {
                light.Fwhm = Number(option);
            } else if (option == "--exposure") {
                light.ExposureSec = Number(option);
            } else if (option == "--frames") {
                session.Frames = Whole(option, 1);
            } else if (option == "--shift") {
                session.ShiftPx = Number(option);
            } else if (option == "--rotation") {
                session.RotationDeg = Number(option);
            } else if (option == "--scale-jitter") {
                session.ScaleJitter = Number(option);
            } else if (option == "--flux-jitter") {
                session.FluxJitter = Number(option);
            } else if (option == "--dimmed") {
                session.DimmedFrame = true;
            } else if (option == "--other-size") {
                session.OtherSizeFrame = true;
            } else if (option == "--unreadable") {
                session.UnreadableFile = true;
            } else if (option == "--trail") {
                session.Trail = true;
            } else if (option == "--sky-at") {
                SynthSky& sky = Sky(session);
                sky.RaDeg = Number(option);
                sky.DecDeg = Number(option);
                // Reached only when both coordinates were read. The flag is needed because 0 0 is
                // a place like any other, so the values cannot tell whether one was given.
                m_skyPlaced = true;
            } else if (option == "--stardb") {
                Sky(session).Database = Text(option);
            } else if (option == "--dark-exposure") {
                masters.DarkExposureSec = Number(option);
            } else if (option == "--flat-exposure") {
                masters.FlatExposureSec = Number(option);
            } else if (option == "--bias") {
                masters.BiasLevel = Number(option);
            } else if (option == "--hot") {
                masters.HotPixels = Whole(option, 0);
            } else if (option == "--vignetting") {
                masters.Vignetting = Number(option);
            } else if (option == "--dust") {
                masters.Dust = Whole(option, 0);
            } else {
                throw std::invalid_argument(fmt::format("hvtool synth: unknown option '{}'", option));
            }
        }
        // Both are needed: frames of a sky no database holds could not be solved, and a database of no place is
        // none the frames show.
        if (session.Sky && (session.Sky->Database.empty() || !m_skyPlaced)) {
            // A --stardb without a --sky-at ends here because m_skyPlaced is still false; an empty
            // FILE counts as no database.
            throw std::invalid_argument("hvtool synth: --sky-at RA DEC and --stardb FILE go together");
        }
    }

private:
    // Made on first use, so --sky-at and --stardb may come in either order and still fill the same
    // object.
    static SynthSky& Sky(SynthSession& session) {
        if (!session.Sky) {
            session.Sky.emplace();
        }
        return *session.Sky;
    }
    const std::string& Text(const std::string& option) {
        if (m_at + 1 >= m_args.size()) {
            throw std::invalid_argument(fmt::format("hvtool synth: {} needs a value", option));
        }
        // Takes the next word as it stands, even one that starts with a dash; otherwise a negative
        // number could not be given.
        return m_args[++m_at];
    }
    double Number(const std::string& option) { return NumberArgument("synth", option, Text(option)); }
    int Whole(const std::string& option, int least) {
        const std::string& text = Text(option);
        const auto value = ParseInvariantInt(text);
        // Text that is no whole number and a number below least fail with the same message, which
        // quotes the word as typed.
        if (!value || *value < least) {
            throw std::invalid_argument(
                fmt::format("hvtool synth: {} needs a whole number of at least {}, not '{}'", option, least, text));
        }
        return *value;
    }

    Arguments m_args;
    std::size_t m_at = 0;
    bool m_skyPlaced = false;
};

} // namespace

int RunSynth(Arguments args) {
    if (args.empty() || (args[0] != "field" && args[0] != "masters" && args[0] != "session")) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", Usage));
    }
    std::optional<std::string> out;
    SynthSession session;
    SynthMasters masters;
    // All options are read and checked whatever the kind: "field --frames 0" fails although a
    // field is written from session.Light alone.
    SynthWords(args).Parse(out, session, masters);
    if (!out) {
        throw std::invalid_argument("hvtool synth: --out DIR is needed");
    }
    const std::string& kind = args[0];
    // Masters is the last case without a test of its own, which holds only because the check at
    // the top lets no fourth kind through. A new kind has to be added in both places.
    const nlohmann::ordered_json truth = kind == "field"     ? testing::WriteSynthField(*out, session.Light)
                                         : kind == "session" ? testing::WriteSynthSession(*out, session)
                                                             : testing::WriteSynthMasters(*out, masters);
    fmt::print("{}\n", truth.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
