/*
 * Turns a ProjectData into the text of "project.json" and back. Writing runs from Text down
 * through StepsToJson, LookToJson and CurveToJson, each building one nested part, and reading
 * mirrors it from Parse through StepsFrom, LookFrom and CurveFrom. Parse itself refuses text that
 * is not JSON, a root that is no object and a wrong or missing format name; below that level,
 * missing parts are filled with defaults. Older files are told by the members they lack, not by
 * the version number. Each key is spelled once for writing and again for reading, so both sides
 * have to change together.
 */
#include "stores/projects/ProjectJson.h"

#include "common/JsonText.h"
#include "common/OperationErrors.h"
#include "stores/JsonMembers.h"
#include "stores/LocalTimeText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn::app {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no literal for NaN or infinity, so either is written as null. An infinite noise value
// thus loses its difference from a missing one.
Json Nullable(double value) {
    return std::isfinite(value) ? JsonNumber(value) : Json(nullptr);
}

Json Strings(const std::vector<std::string>& values) {
    Json array = Json::array();
    for (const std::string& value : values) {
        array.push_back(value);
    }
    return array;
}

// Elements that are not strings are dropped, so the later ones move up: ["a", 3, "b"] reads as
// "a", "b". A missing key or a value that is no array gives an empty list.
std::vector<std::string> StringsFrom(const Json& object, const char* key) {
    std::vector<std::string> values;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) {
        return values;
    }
    for (const Json& element : *found) {
        if (element.is_string()) {
            values.push_back(element.get<std::string>());
        }
    }
    return values;
}

// Treats an explicit null like a missing member, so callers test for one case only. The pointer
// leads into the object and is valid only while that object lives unchanged.
const Json* Member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// A missing date is written as the zero date and not as null, so the member is a string in either
// case.
std::string DateText(const ProjectDate& date) {
    return date ? RoundTripLocalTime(*date) : std::string(ZeroDateText);
}

// Writes one string per step, also for a step without a time. That keeps the times in line with
// the steps, because StringsFrom would drop a null and shift those after it.
Json Dates(const std::vector<ProjectDate>& dates) {
    Json array = Json::array();
    for (const ProjectDate& date : dates) {
        array.push_back(DateText(date));
    }
    return array;
}

// The parentheses matter: with braces, the JSON library can take the value for a one-element list
// and write an array instead of the text.
Json NullableText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Every step writes the same ten members, with null for a file or a stamp it does not have. The
// looks are stored in full for each step and not as a change from the step before, so one entry
// can be read without the others.
Json StepsToJson(const std::vector<ProjectStep>& steps) {
    Json array = Json::array();
    for (const ProjectStep& step : steps) {
        Json stroke(nullptr);
        if (step.Stroke) {
            const ProjectStep::Stamp& stamp = *step.Stroke;
            stroke = Json{{"x", stamp.X},           {"y", stamp.Y},           {"width", stamp.Width},
                          {"height", stamp.Height}, {"onStars", stamp.OnStars}, {"before", stamp.Before},
                          {"after", stamp.After}};
        }
        array.push_back(Json{{"picture", NullableText(step.Picture)},
                             {"stars", NullableText(step.Stars)},
                             {"sameLayers", step.SameLayers},
                             {"pictureCorrected", step.PictureCorrected},
                             {"starsCorrected", step.StarsCorrected},
                             {"starsFrom", step.StarsFrom},
                             {"starsFromThis", step.StarsFromThis},
                             {"skyLook", ProjectJson::LookToJson(step.SkyLook)},
                             {"starsLook", ProjectJson::LookToJson(step.StarsLook)},
                             {"stamp", std::move(stroke)}});
    }
    return array;
}

// A member that is not an object of a step reads as a step that keeps nothing; a stamp without both of its files
// or with an empty rectangle is none.
std::vector<ProjectStep> StepsFrom(const Json& object) {
    std::vector<ProjectStep> steps;
    const Json* found = Member(object, "stepData");
    if (found == nullptr || !found->is_array()) {
        return steps;
    }
    // Stands in for an entry that is no object. Such an entry still yields a step, because
    // skipping it would pair each later step with the wrong history label. It is declared outside
    // the loop so that the reference bound to it stays valid.
    const Json noStep = Json::object();
    for (const Json& element : *found) {
        const Json& s = element.is_object() ? element : noStep;
        ProjectStep step{.Picture = StringMember(s, "picture"),
                         .Stars = StringMember(s, "stars"),
                         .SameLayers = FlagMember(s, "sameLayers", false),
                         .PictureCorrected = FlagMember(s, "pictureCorrected", false),
                         .StarsCorrected = FlagMember(s, "starsCorrected", false),
                         .StarsFrom = ProjectJson::Str(s, "starsFrom", ""),
                         .StarsFromThis = FlagMember(s, "starsFromThis", false),
                         .SkyLook = ProjectJson::LookFrom(Member(s, "skyLook"), LayerKind::Sky),
                         .StarsLook = ProjectJson::LookFrom(Member(s, "starsLook"), LayerKind::Stars)};
        if (const Json* stamp = Member(s, "stamp"); stamp != nullptr && stamp->is_object()) {
            ProjectStep::Stamp stroke{.X = WholeMember(*stamp, "x", 0),
                                      .Y = WholeMember(*stamp, "y", 0),
                                      .Width = WholeMember(*stamp, "width", 0),
                                      .Height = WholeMember(*stamp, "height", 0),
                                      .OnStars = FlagMember(*stamp, "onStars", false),
                                      .Before = ProjectJson::Str(*stamp, "before", ""),
                                      .After = ProjectJson::Str(*stamp, "after", "")};
            // A missing number reads as 0 and a missing file name as empty, so this one test also
            // catches absent members: a stamp with x 10, y 20 and width 64 but no height is
            // dropped, while its step is kept. Whether the rectangle fits the picture is not
            // checked here.
            if (stroke.Width > 0 && stroke.Height > 0 && stroke.X >= 0 && stroke.Y >= 0 && !stroke.Before.empty() &&
                !stroke.After.empty()) {
                step.Stroke = std::move(stroke);
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace

// The ordered JSON type keeps the members in the order given here. The choices with two outcomes
// are stored as one name or flag: any mode other than Mtf is written as "hypermetric", and any
// star reduction other than Star as false. A third value of such a choice would need a new way to
// be stored, or it would come back as one of the first two.
Json ProjectJson::LookToJson(const LayerLook& look) {
    return Json{{"mode", look.Mode == StretchMode::Mtf ? "mtf" : "hypermetric"},
                {"preStretched", look.IsPreStretched},
                {"brightness", JsonNumber(look.Brightness)},
                {"blackClip", JsonNumber(look.BlackClip)},
                {"white", JsonNumber(look.White)},
                {"highlightCompress", JsonNumber(look.HighlightCompress)},
                {"colorKeep", JsonNumber(look.ColorKeep)},
                {"contrast", JsonNumber(look.Contrast)},
                {"channelStretch", JsonNumber(look.ChannelStretch)},
                {"shadows", JsonNumber(look.Shadows)},
                {"shadowRange", JsonNumber(look.ShadowRange)},
                {"highlightsTone", JsonNumber(look.Highlights)},
                {"toneRadius", JsonNumber(look.ToneRadius)},
                {"skyProtect", JsonNumber(look.SkyProtect)},
                {"contrastShadows", JsonNumber(look.ContrastShadows)},
                {"contrastMidtones", JsonNumber(look.ContrastMidtones)},
                {"contrastHighlights", JsonNumber(look.ContrastHighlights)},
                {"detailSize", JsonNumber(look.DetailSize)},
                {"darkStructures", JsonNumber(look.DarkStructures)},
                {"fineDetail", JsonNumber(look.FineDetail)},
                {"temperature", JsonNumber(look.Temperature)},
                {"tint", JsonNumber(look.Tint)},
                {"hueRed", JsonNumber(look.HueRed)},
                {"hueYellow", JsonNumber(look.HueYellow)},
                {"hueGreen", JsonNumber(look.HueGreen)},
                {"hueCyan", JsonNumber(look.HueCyan)},
                {"hueBlue", JsonNumber(look.HueBlue)},
                {"hueMagenta", JsonNumber(look.HueMagenta)},
                {"haloMagenta", JsonNumber(look.HaloMagenta)},
                {"starReduce", JsonNumber(look.StarReduce)},
                {"starReduceStar", look.StarReduceMode == StarReduceMethod::Star},
                {"saturation", JsonNumber(look.Saturation)},
                {"satRed", JsonNumber(look.SatRed)},
                {"satYellow", JsonNumber(look.SatYellow)},
                {"satGreen", JsonNumber(look.SatGreen)},
                {"satCyan", JsonNumber(look.SatCyan)},
                {"satBlue", JsonNumber(look.SatBlue)},
                {"satMagenta", JsonNumber(look.SatMagenta)},
                {"lumRed", JsonNumber(look.LumRed)},
                {"lumYellow", JsonNumber(look.LumYellow)},
                {"lumGreen", JsonNumber(look.LumGreen)},
                {"lumCyan", JsonNumber(look.LumCyan)},
                {"lumBlue", JsonNumber(look.LumBlue)},
                {"lumMagenta", JsonNumber(look.LumMagenta)},
                {"opacity", JsonNumber(look.Opacity)},
                {"coreSoftness", JsonNumber(look.CoreSoftness)},
                {"scnrAmount", JsonNumber(look.ScnrAmount)},
                {"scnrMaximum", look.ScnrMode == ScnrMethod::MaximumNeutral},
                {"scnrMagenta", look.ScnrMagenta},
                {"keepBrightness", look.KeepBrightness},
                {"curveMaster", CurveToJson(look.Master)},
                {"curveRed", CurveToJson(look.Red)},
                {"curveGreen", CurveToJson(look.Green)},
                {"curveBlue", CurveToJson(look.Blue)}};
}

// The stored look does not say which layer it belongs to, so the caller passes the kind, which
// supplies the fallback for most missing members. The older "highlights" value has its sign
// turned, 0.3 becoming -0.3; adding 0.0 afterwards changes the negative zero that a stored 0 would
// give into a plain zero.
LayerLook ProjectJson::LookFrom(const Json* node, LayerKind kind) {
    const LayerLook base = LayerLook::Default(kind);
    if (node == nullptr || !node->is_object()) {
        return base;
    }
    const Json& o = *node;
    // Files from before the fine-detail setting kept three contrast values; the largest of them was its strength.
    const bool hasFineDetail = o.contains("fineDetail");
    // A missing value counts as 0. Contrasts of 0.2, 0.5 and 0.3 give 0.5. The result is used only
    // when "fineDetail" is absent.
    const double olderFineDetail = std::max({NumberMember(o, "contrastShadows", 0), NumberMember(o, "contrastMidtones", 0),
                                             NumberMember(o, "contrastHighlights", 0)});
    LayerLook look = base;
    // Any other text, and a missing mode, gives Hypermetric; unlike most members, this one does
    // not fall back to the default look of the layer kind.
    look.Mode = StringMember(o, "mode") == "mtf" ? StretchMode::Mtf : StretchMode::Hypermetric;
    look.IsPreStretched = FlagMember(o, "preStretched", base.IsPreStretched);
    look.Brightness = NumberMember(o, "brightness", base.Brightness);
    look.BlackClip = NumberMember(o, "blackClip", base.BlackClip);
    look.White = NumberMember(o, "white", base.White);
    look.HighlightCompress = NumberMember(o, "highlightCompress", base.HighlightCompress);
    look.ColorKeep = NumberMember(o, "colorKeep", base.ColorKeep);
    look.Contrast = NumberMember(o, "contrast", base.Contrast);
    look.ChannelStretch = NumberMember(o, "channelStretch", base.ChannelStretch);
    look.Shadows = NumberMember(o, "shadows", base.Shadows);
    look.ShadowRange = NumberMember(o, "shadowRange", base.ShadowRange);
    // The older "highlights" member ran the other way round.
    look.Highlights = o.contains("highlightsTone") ? NumberMember(o, "highlightsTone", base.Highlights)
                                                   : -NumberMember(o, "highlights", 0) + 0.0;
    look.ToneRadius = NumberMember(o, "toneRadius", base.ToneRadius);
    look.SkyProtect = NumberMember(o, "skyProtect", base.SkyProtect);
    // In an older file the three contrasts carried the strength that now goes into FineDetail.
    // They are set to 0 so that it is not applied a second time through them.
    look.ContrastShadows = hasFineDetail ? NumberMember(o, "contrastShadows", base.ContrastShadows) : 0;
    look.ContrastMidtones = hasFineDetail ? NumberMember(o, "contrastMidtones", base.ContrastMidtones) : 0;
    look.ContrastHighlights = hasFineDetail ? NumberMember(o, "contrastHighlights", base.ContrastHighlights) : 0;
    look.DetailSize = NumberMember(o, "detailSize", base.DetailSize);
    look.DarkStructures = NumberMember(o, "darkStructures", base.DarkStructures);
    // The older contrasts are limited to 0 to 1 here: a largest value of 1.4 becomes 1, and three
    // negative ones become 0. A stored "fineDetail" is taken without this limit.
    look.FineDetail =
        hasFineDetail ? NumberMember(o, "fineDetail", base.FineDetail) : std::clamp(olderFineDetail, 0.0, 1.0);
    look.Temperature = NumberMember(o, "temperature", base.Temperature);
    look.Tint = NumberMember(o, "tint", base.Tint);
    // The six hues fall back to a fixed 0 and not to the default look, so a file without them
    // reads the same for either layer kind.
    look.HueRed = NumberMember(o, "hueRed", 0);
    look.HueYellow = NumberMember(o, "hueYellow", 0);
    look.HueGreen = NumberMember(o, "hueGreen", 0);
    look.HueCyan = NumberMember(o, "hueCyan", 0);
    look.HueBlue = NumberMember(o, "hueBlue", 0);
    look.HueMagenta = NumberMember(o, "hueMagenta", 0);
    look.HaloMagenta = NumberMember(o, "haloMagenta", base.HaloMagenta);
    look.StarReduce = NumberMember(o, "starReduce", base.StarReduce);
    // A file without the flag gets Halo, whatever the default look of the layer kind says.
    look.StarReduceMode = FlagMember(o, "starReduceStar", false) ? StarReduceMethod::Star : StarReduceMethod::Halo;
    look.Saturation = NumberMember(o, "saturation", base.Saturation);
    look.SatRed = NumberMember(o, "satRed", base.SatRed);
    look.SatYellow = NumberMember(o, "satYellow", base.SatYellow);
    look.SatGreen = NumberMember(o, "satGreen", base.SatGreen);
    look.SatCyan = NumberMember(o, "satCyan", base.SatCyan);
    look.SatBlue = NumberMember(o, "satBlue", base.SatBlue);
    look.SatMagenta = NumberMember(o, "satMagenta", base.SatMagenta);
    // The fallback for the six brightness factors is 1 and not 0 as for the hues, again
    // independent of the layer kind.
    look.LumRed = NumberMember(o, "lumRed", 1);
    look.LumYellow = NumberMember(o, "lumYellow", 1);
    look.LumGreen = NumberMember(o, "lumGreen", 1);
    look.LumCyan = NumberMember(o, "lumCyan", 1);
    look.LumBlue = NumberMember(o, "lumBlue", 1);
    look.LumMagenta = NumberMember(o, "lumMagenta", 1);
    look.Opacity = NumberMember(o, "opacity", base.Opacity);
    look.CoreSoftness = NumberMember(o, "coreSoftness", base.CoreSoftness);
    look.ScnrAmount = NumberMember(o, "scnrAmount", base.ScnrAmount);
    // The flag and the enum value have to match what LookToJson writes: true stands for
    // MaximumNeutral, and false or a missing flag for AverageNeutral.
    look.ScnrMode = FlagMember(o, "scnrMaximum", false) ? ScnrMethod::MaximumNeutral : ScnrMethod::AverageNeutral;
    look.ScnrMagenta = FlagMember(o, "scnrMagenta", base.ScnrMagenta);
    // A look read from a file always keeps the brightness: the stored flag is only written for older readers.
    look.KeepBrightness = true;
    // Member turns a missing or null curve into a null pointer, which CurveFrom answers with the
    // identity curve, so a file without curves leaves the tones as they are.
    look.Master = CurveFrom(Member(o, "curveMaster"));
    look.Red = CurveFrom(Member(o, "curveRed"));
    look.Green = CurveFrom(Member(o, "curveGreen"));
    look.Blue = CurveFrom(Member(o, "curveBlue"));
    return look;
}

// Each point becomes a pair, so a curve through (0, 0) and (1, 1) is written as [[0, 0], [1, 1]].
// The position in the pair is the only thing that tells X from Y.
Json ProjectJson::CurveToJson(const ToneCurve& curve) {
    Json points = Json::array();
    for (const CurvePoint& point : curve.Points()) {
        points.push_back(Json::array({JsonNumber(point.X), JsonNumber(point.Y)}));
    }
    return points;
}

// The number of points is tested twice, because entries that are not pairs of numbers are left out
// in between. [[0, 0], "x", [1, 1]] still gives a curve of two points, whereas [[0, 0], "x"]
// passes the first test and ends as the identity. The points are handed on in file order, neither
// sorted nor limited here.
ToneCurve ProjectJson::CurveFrom(const Json* node) {
    if (node == nullptr || !node->is_array() || node->size() < 2) {
        return ToneCurve::Identity();
    }
    std::vector<CurvePoint> points;
    for (const Json& element : *node) {
        if (element.is_array() && element.size() == 2 && element[0].is_number() && element[1].is_number()) {
            points.push_back(CurvePoint{element[0].get<double>(), element[1].get<double>()});
        }
    }
    return points.size() >= 2 ? ToneCurve(points) : ToneCurve::Identity();
}

// Spares callers the optional of StringMember where a missing text has a plain substitute; code
// that must tell missing from empty, such as the files of a step, calls StringMember directly.
std::string ProjectJson::Str(const Json& object, const char* key, const std::string& fallback) {
    return StringMember(object, key).value_or(fallback);
}

// A missing date stays none and is not replaced by the current time, so an unknown date does not
// pass for a recent one.
ProjectDate ProjectJson::Date(const Json& object, const char* key) {
    const std::optional<std::string> text = StringMember(object, key);
    return text ? ParseRoundTripTime(*text) : std::nullopt;
}

// The text is indented by two spaces and ends with a line break. Characters outside ASCII are
// written as they are and not as escapes, so the " · " in a title stays readable. The looks and
// steps are built completely in memory before any text is made, and writing the file is left to
// the caller.
std::string ProjectJson::Text(const ProjectData& data) {
    const Json root{{"format", Format},
                    {"version", 1},
                    {"name", data.Name},
                    {"kind", data.Kind},
                    {"title", data.Title},
                    {"detail", data.Detail},
                    {"fileStem", data.FileStem},
                    {"created", DateText(data.Created)},
                    {"saved", DateText(data.Saved)},
                    {"fitFullResolution", data.FitFullResolution},
                    {"skyNoise", Nullable(data.SkyNoise)},
                    {"skyNoisePeak", Nullable(data.SkyNoisePeak)},
                    {"hasStars", data.HasStars},
                    {"starsFromThis", data.StarsFromThis},
                    {"starsFrom", data.StarsFrom},
                    {"pictureCorrected", data.PictureCorrected},
                    {"starsCorrected", data.StarsCorrected},
                    {"skyLook", LookToJson(data.SkyLook)},
                    {"starsLook", LookToJson(data.StarsLook)},
                    {"baseSkyLook", LookToJson(data.BaseSkyLook)},
                    {"baseStarsLook", LookToJson(data.BaseStarsLook)},
                    {"steps", Strings(data.Steps)},
                    {"stepTimes", Dates(data.StepTimes)},
                    {"stepData", StepsToJson(data.StepData)},
                    {"frame",
                     Json{{"on", data.FrameOn},
                          {"style", data.FrameStyle},
                          {"title", data.FrameTitle},
                          {"subtitle", data.FrameSubtitle}}},
                    {"inputs", Strings(data.Inputs)}};
    // A title or a path that is not valid UTF-8 keeps the project writable, with that character replaced.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The folder name serves as name and title where the file has none. Everything is read into a
// local record that is returned only at the end, so a text that is refused leaves no half-filled
// project behind.
ProjectData ProjectJson::Parse(std::string_view text, const std::string& folderName) {
    Json root;
    try {
        root = ParseJsonText(text, "project.json is not a project: it");
    } catch (const InvalidData& error) {
        // The parser's message starts with the prefix passed above and comes without a final stop,
        // which is added here to match the messages below.
        throw InvalidData(std::string(error.what()) + ".");
    }
    if (!root.is_object()) {
        throw InvalidData("project.json is not a project.");
    }
    // A missing format gives an empty optional, which is unequal to any string, so a JSON object
    // without the member is refused by the same test.
    if (StringMember(root, "format") != std::string(Format)) {
        throw InvalidData("project.json is not a Veldrin project.");
    }
    ProjectData data;
    data.Name = Str(root, "name", folderName);
    data.Kind = Str(root, "kind", "picture");
    data.Title = Str(root, "title", folderName);
    data.Detail = Str(root, "detail", "");
    data.FileStem = Str(root, "fileStem", "picture");
    // Both dates are assigned even when the file lacks them, because a new ProjectData starts with
    // the current time in each.
    data.Created = Date(root, "created");
    data.Saved = Date(root, "saved");
    data.FitFullResolution = FlagMember(root, "fitFullResolution", false);
    // NaN as the fallback keeps an unknown noise apart from a measured 0.
    data.SkyNoise = NumberMember(root, "skyNoise", std::numeric_limits<double>::quiet_NaN());
    data.SkyNoisePeak = NumberMember(root, "skyNoisePeak", std::numeric_limits<double>::quiet_NaN());
    data.HasStars = FlagMember(root, "hasStars", false);
    data.StarsFromThis = FlagMember(root, "starsFromThis", false);
    data.StarsFrom = Str(root, "starsFrom", "");
    data.PictureCorrected = FlagMember(root, "pictureCorrected", false);
    data.StarsCorrected = FlagMember(root, "starsCorrected", false);
    data.SkyLook = LookFrom(Member(root, "skyLook"), LayerKind::Sky);
    data.StarsLook = LookFrom(Member(root, "starsLook"), LayerKind::Stars);
    const Json* baseSky = Member(root, "baseSkyLook");
    const Json* baseStars = Member(root, "baseStarsLook");
    // A file without the base looks uses the saved look of the same layer instead, so a reset
    // there returns to the look as it was opened. If that is missing too, LookFrom gets a null
    // pointer and gives the default for the kind.
    data.BaseSkyLook = LookFrom(baseSky ? baseSky : Member(root, "skyLook"), LayerKind::Sky);
    data.BaseStarsLook = LookFrom(baseStars ? baseStars : Member(root, "starsLook"), LayerKind::Stars);
    data.Steps = StringsFrom(root, "steps");
    for (const std::string& text : StringsFrom(root, "stepTimes")) {
        data.StepTimes.push_back(ParseRoundTripTime(text));
    }
    // The labels, times and step data are read as separate lists, and their lengths are not
    // brought into line here. Code that walks the steps has to allow for fewer times or data than
    // labels.
    data.StepData = StepsFrom(root);
    const Json* frame = Member(root, "frame");
    // An empty object in place of a missing frame lets the four reads below run unchanged and
    // yield their fallbacks: off, style 0 and two empty texts. It needs a name of its own because
    // f refers to it until the last of those reads.
    const Json noFrame = Json::object();
    const Json& f = frame != nullptr && frame->is_object() ? *frame : noFrame;
    data.FrameOn = FlagMember(f, "on", false);
    data.FrameStyle = WholeMember(f, "style", 0);
    data.FrameTitle = Str(f, "title", "");
    data.FrameSubtitle = Str(f, "subtitle", "");
    // The paths are taken over as written; whether they lead to existing files or stay inside the
    // project folder is not checked at this point.
    data.Inputs = StringsFrom(root, "inputs");
    return data;
}

} // namespace halvorn::app
