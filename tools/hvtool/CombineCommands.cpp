/*
 * Turns mono stacks, one per filter, into a colour picture, and reports the result as JSON on
 * stdout. There are two ways in: one command is told which file plays which role and can calibrate
 * against a star catalogue, while the other reads each file's role from the file itself unless
 * told otherwise. Both check the whole command line first, then refuse outputs that would
 * overwrite an input, then combine, then write the files through one shared routine, and print
 * JSON last. A failure on the way is thrown, so JSON appears only after the pictures were written.
 */
#include "ColourOptions.h"
#include "Commands.h"
#include "FitsOutput.h"
#include "PngFile.h"
#include "ProcessPicture.h"
#include "SolvingDatabase.h"

#include "colour/ColourCombine.h"
#include "colour/ColourStretch.h"
#include "colour/StackFiles.h"
#include "common/EchoedText.h"
#include "common/NumberCulture.h"
#include "common/PartFile.h"
#include "common/SameFile.h"
#include "common/StopBoundContext.h"
#include "edit/TiffWriter.h"
#include "pictures/FitsReader.h"
#include "process/PictureAlign.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view CombineUsage =
    "usage: hvtool combine --palette rgb|lrgb|hoo|sho ROLE=FILE... --out LINEAR.fits [--tiff STRETCHED.tif] "
    "[--png PREVIEW.png [--preview-width N]] [--calibrate [--options SPCC_JSON] [--gaia-hosts A,B,C] "
    "[--db FILE | --folder DIR]]";
constexpr std::string_view CombineFilesUsage =
    "usage: hvtool combine-files FILE... --palette rgb|lrgb|hoo|sho (--out LINEAR.fits [--tiff STRETCHED.tif] | "
    "--describe-only) [--role FILE=LETTER]... [--gaia-hosts A,B,C]";
// combine-files also passes this width to WriteOutputs, but without a PNG path, so there it has no
// effect.
constexpr int DefaultPreviewWidth = 1200;

// The caller's own usage text is passed in because both commands share this check, and a wrong
// palette should answer with the usage of the command that was typed.
ColourPalette PaletteArgument(const std::string& text, std::string_view usage) {
    if (const std::optional<ColourPalette> palette = Palettes::FromKey(text)) {
        return *palette;
    }
    throw std::invalid_argument(std::string(usage));
}

// ROLE=FILE or FILE=LETTER: the letter is one role letter of the palettes, in either case.
char RoleLetter(std::string_view text, std::string_view usage) {
    constexpr std::string_view letters = "LRGBHOS";
    // Exactly one character is accepted, so "h" gives 'H' while "Ha" is refused. The cast to
    // unsigned char matters because toupper is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    if (text.size() == 1) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if (letters.find(upper) != std::string_view::npos) {
            return upper;
        }
    }
    throw std::invalid_argument(fmt::format("hvtool: {} is no role letter (L, R, G, B, H, O or S); {}",
                                            EchoedText(text), usage));
}

// Compares each output with each input through SameFile rather than by comparing the path texts
// here. It has to run before anything is written, since the inputs are the user's stacks and a
// replaced one could not be combined again.
void RefuseReplacingInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    for (const std::string& output : outputs) {
        for (const std::string& input : inputs) {
            if (SameFile(output, input)) {
                throw std::invalid_argument(
                    fmt::format("The combined picture would replace {}, which it is made from.", EchoedPath(input)));
            }
        }
    }
}

// The linear FITS is written on every call; the TIFF and the PNG follow only when their paths are
// given. The TIFF gets the full combined image, the PNG a preview made from that same image at
// previewWidth. If a later write throws, the earlier files have already been written.
void WriteOutputs(const ColourCombineResult& combined, int width, int height, const std::string& linearPath,
                  const FitsWriter::Cards& cards, const std::optional<std::string>& tiffPath,
                  const std::optional<std::string>& pngPath, int previewWidth) {
    // These are views into combined.Linear, not copies, so combined must stay alive until
    // WriteFitsFile returns.
    std::vector<std::span<const float>> planes(combined.Linear.begin(), combined.Linear.end());
    WriteFitsFile(linearPath, planes, width, height, &cards);
    if (tiffPath) {
        WriteThroughPart(*tiffPath, [&](const std::filesystem::path& part) { TiffWriter::Write(part, combined.Image); });
    }
    if (pngPath) {
        WritePng(*pngPath, ColourStretch::ToPreview(combined.Image, previewWidth));
    }
}

std::string RoleText(std::optional<char> role) {
    return role ? std::string(1, *role) : std::string();
}

// Runs in three stages: parse and check the arguments, load and combine the planes, then write and
// report. The stop token is checked before each file is read and before the star search, and is
// handed on to Combine for the long work.
int CombineCommand(Arguments args, std::stop_token stop) {
    std::optional<ColourPalette> palette;
    std::map<char, std::string> files;
    std::optional<std::string> out;
    std::optional<std::string> tiff;
    std::optional<std::string> png;
    int previewWidth = DefaultPreviewWidth;
    bool calibrate = false;
    std::optional<SpccOptions> options;
    SolvingDatabase database;
    ConeSettings cone;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The shared option parsers go first because they advance i past the values they take; an
        // argument they decline is then matched against this command's own options.
        if (cone.Parse(args, i) || database.Parse(args, i, CombineUsage)) {
            continue;
        }
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--palette" && hasValue) {
            palette = PaletteArgument(args[++i], CombineUsage);
        } else if (arg == "--out" && hasValue) {
            out = args[++i];
        } else if (arg == "--tiff" && hasValue) {
            tiff = args[++i];
        } else if (arg == "--png" && hasValue) {
            png = args[++i];
        } else if (arg == "--preview-width" && hasValue) {
            const double width = NumberArgument("combine", "--preview-width", args[++i]);
            // The range test is written in the negative so that NaN, which fails every comparison,
            // is refused too. The floor test then refuses fractions: 1200 passes, 1200.5 does not.
            // The upper limit also keeps the cast to int within range.
            if (!(width >= 1 && width <= 100000) || width != std::floor(width)) {
                throw std::invalid_argument("hvtool combine: --preview-width must be a whole number of pixels");
            }
            previewWidth = static_cast<int>(width);
        } else if (arg == "--calibrate") {
            calibrate = true;
        } else if (arg == "--options" && hasValue) {
            options = ParseSpccOptions(args[++i]);
        } else if (const std::size_t equals = arg.find('='); !arg.starts_with("--") && equals != std::string::npos) {
            // Splitting at the first '=' leaves any later one in the path: "h=run=2.fits" gives
            // role H and the file "run=2.fits". A role given twice keeps the later file.
            files[RoleLetter(std::string_view(arg).substr(0, equals), CombineUsage)] = arg.substr(equals + 1);
        } else {
            throw std::invalid_argument(std::string(CombineUsage));
        }
    }
    if (!palette || !out || files.empty()) {
        throw std::invalid_argument(std::string(CombineUsage));
    }
    std::vector<std::string> inputs;
    for (const auto& [role, path] : files) {
        inputs.push_back(path);
    }
    std::vector<std::string> outputs{*out};
    for (const auto& extra : {tiff, png}) {
        if (extra) {
            outputs.push_back(*extra);
        }
    }
    RefuseReplacingInputs(outputs, inputs);

    std::map<char, FitsImage> pictures;
    for (const auto& [role, path] : files) {
        ThrowIfStopped(stop);
        FitsImage picture = FitsReader::Read(path);
        // A mono picture has its pixels in Data alone. Filled Planes or Raw mean colour or
        // undebayered data, which cannot stand for a single filter.
        if (!picture.Planes.empty() || !picture.Raw.empty()) {
            throw std::invalid_argument(fmt::format(
                "{} is a colour picture: combine takes one mono stack per filter.", EchoedPath(path)));
        }
        pictures.emplace(role, std::move(picture));
    }
    // The anchor supplies the size, the stars, the header cards and, when calibrating, the plate.
    // If the palette's anchor role was not given, the smallest letter in the map takes its place:
    // with G and R present and the anchor missing, that is G.
    const char anchorRole = pictures.contains(Palettes::AnchorRole(*palette)) ? Palettes::AnchorRole(*palette)
                                                                              : pictures.begin()->first;
    const FitsImage& anchor = pictures.at(anchorRole);
    const int width = anchor.Width;
    const int height = anchor.Height;
    ColourCombine::Planes planes;
    std::string roles;
    for (const auto& [role, picture] : pictures) {
        // The spans point into the pictures held by the map above, so that map must not be changed
        // or destroyed while planes is in use. Iterating the map also puts the letters in roles in
        // character order.
        planes[role] = std::span<const float>(picture.Data.data(), picture.Data.size());
        roles.push_back(role);
    }
    ThrowIfStopped(stop);
    const std::vector<std::span<const float>> anchorPlanes{planes.at(anchorRole)};
    // Stars are searched for in the anchor plane alone, and Combine receives this one list for the
    // whole set.
    const std::vector<Star> stars = PictureAlign::FindStars(anchorPlanes, width, height);

    std::optional<PlateSolution> plate;
    PlateSolving solving;
    std::optional<PictureSolving> solver;
    std::optional<GaiaConeQuery> catalogue;
    // Calibrating needs options, a catalogue and, if the header yields no plate, a solver. The
    // solver is set only after the database has loaded, so a runtime_error there leaves it empty
    // and Combine gets a null pointer. Other exception types, such as invalid_argument, still end
    // the command.
    if (calibrate) {
        plate = PlateSolution::FromFitsHeader(anchor.Header, width, height);
        options = options.value_or(SpccOptions{});
        try {
            database.LoadInto(solving);
            solver.emplace(solving);
        } catch (const std::runtime_error& error) {
            // Without a database a picture without WCS is balanced by its stars' own colours.
            fmt::print(stderr, "{}\n", error.what());
        }
        catalogue.emplace(cone.QueryOptions());
    } else {
        // Options given without --calibrate are dropped here, so an empty optional tells Combine
        // that no calibration was asked for.
        options.reset();
    }
    const ColourCombine combine(solver ? &*solver : nullptr, catalogue ? &*catalogue : nullptr,
                                NumberCulture::Invariant());
    const ColourCombineResult combined = combine.Combine(*palette, planes, width, height, stars, plate, options, stop);

    WriteOutputs(combined, width, height, *out, HeaderCards(files.at(anchorRole), anchor.Header), tiff, png,
                 previewWidth);
    Json available = Json::array();
    // Lists the palettes that the given roles allow, which may include others than the one just
    // used.
    for (const ColourPalette offered : Palettes::Available(roles)) {
        available.push_back(Palettes::Name(offered));
    }
    Json skies = Json::object();
    // The sky levels are measured on the input planes, not on the combined result.
    for (const auto& [role, sky] : ColourCombine::Skies(*palette, planes, width, height)) {
        skies[std::string(1, role)] = Json{{"Level", sky.Level}, {"Sigma", sky.Sigma}};
    }
    const Json output{{"Palette", Json{{"Name", Palettes::Name(*palette)}}},
                      {"Available", std::move(available)},
                      {"Skies", std::move(skies)},
                      {"Note", combined.Note},
                      {"BlackScale", combined.BlackScale},
                      {"Width", width},
                      {"Height", height}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

// Describes each file in turn and, unless only a description was asked for, combines the files by
// the roles found. Both modes print the "Files" list; the note, target, size and plate are added
// only after a combination.
int CombineFilesCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> paths;
    std::optional<ColourPalette> palette;
    std::optional<std::string> out;
    std::optional<std::string> tiff;
    bool describeOnly = false;
    std::map<std::string, char> chosenRoles;
    ConeSettings cone;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (cone.Parse(args, i)) {
            continue;
        }
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--palette" && hasValue) {
            palette = PaletteArgument(args[++i], CombineFilesUsage);
        } else if (arg == "--out" && hasValue) {
            out = args[++i];
        } else if (arg == "--tiff" && hasValue) {
            tiff = args[++i];
        } else if (arg == "--describe-only") {
            describeOnly = true;
        } else if (arg == "--role" && hasValue) {
            const std::string& given = args[++i];
            // Here the path comes first, so the split is at the last '=': "run=2.fits=H" gives the
            // file "run=2.fits" and role H.
            const std::size_t equals = given.rfind('=');
            if (equals == std::string::npos) {
                throw std::invalid_argument(std::string(CombineFilesUsage));
            }
            chosenRoles[given.substr(0, equals)] =
                RoleLetter(std::string_view(given).substr(equals + 1), CombineFilesUsage);
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(std::string(CombineFilesUsage));
        } else {
            paths.push_back(arg);
        }
    }
    // The equality is true both when --describe-only and --out are given together and when neither
    // is, so exactly one of them must be present. A TIFF needs a combination, so it is refused
    // with --describe-only.
    if (paths.empty() || !palette || describeOnly == out.has_value() || (describeOnly && tiff)) {
        throw std::invalid_argument(std::string(CombineFilesUsage));
    }
    std::map<char, std::filesystem::path> byRole;
    Json described = Json::array();
    for (const std::string& path : paths) {
        StackFile file = StackFiles::Describe(path);
        // The lookup is by exact text, so the path in --role must be spelled as it is in the file
        // list. A chosen role overrides the one read from the file.
        if (const auto chosen = chosenRoles.find(path); chosen != chosenRoles.end()) {
            file.Role = chosen->second;
        }
        // The first file of a role wins. If two files are both H, the second is still described
        // with that role but is not combined.
        if (file.Role && !byRole.contains(*file.Role)) {
            byRole[*file.Role] = path;
        }
        described.push_back(Json{{"Path", file.Path},
                                 {"Role", file.Role ? Json(RoleText(file.Role)) : Json(nullptr)},
                                 {"Filter", file.Filter},
                                 {"Target", file.Target},
                                 {"Width", file.Width},
                                 {"Height", file.Height},
                                 {"IsColour", file.IsColour}});
    }
    Json output{{"Files", std::move(described)}};
    if (!describeOnly) {
        std::vector<std::string> outputs{*out};
        if (tiff) {
            outputs.push_back(*tiff);
        }
        RefuseReplacingInputs(outputs, paths);
        const GaiaConeQuery catalogue(cone.QueryOptions());
        // No solver is passed here, only the catalogue.
        const ColourCombine combine(nullptr, &catalogue, NumberCulture::Invariant());
        const StackFiles stackFiles(combine, NumberCulture::Invariant());
        // Progress goes to stderr, which keeps stdout pure JSON for a program reading it.
        const StackFilesResult result = stackFiles.Combine(
            *palette, byRole, [](std::string_view status) { fmt::print(stderr, "{}\n", status); }, stop);
        const std::filesystem::path& anchorPath = byRole.at(Palettes::AnchorRole(*palette));
        // The combination is already done and only the header cards are wanted, so the pixels are
        // not read again.
        const FitsImage anchorHeader = FitsReader::ReadHeaderOnly(anchorPath);
        WriteOutputs(result.Combined, result.Width, result.Height, *out, HeaderCards(anchorPath, anchorHeader.Header),
                     tiff, std::nullopt, DefaultPreviewWidth);
        output["Note"] = result.Note;
        output["Target"] = result.Target;
        output["Width"] = result.Width;
        output["Height"] = result.Height;
        output["Plate"] = PlateJson(result.Plate);
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace

// RunStoppable supplies the stop token that the command function needs beyond the plain Arguments
// signature.
int RunCombine(Arguments args) {
    return RunStoppable(args, CombineCommand);
}

int RunCombineFiles(Arguments args) {
    return RunStoppable(args, CombineFilesCommand);
}

} // namespace halvorn::hvtool
