/*
 * Converts the options record of a step to a flat JSON object tagged with a "type" word, and back.
 * OptionsToJson chooses the writer by the record it is given; OptionsFromJson chooses the reader
 * by the current record and demands the matching word, so a file cannot change a step's kind of
 * options. Writers replace non-finite numbers with defaults, while readers go through FieldReader,
 * which checks kinds, clamps numbers and mostly falls back to the current record. A writer and its
 * reader share their key names as plain literals, so a key renamed on one side alone is silently
 * treated as missing.
 */
#include "workflow/recipes/WorkflowFile.h"

#include "common/OperationErrors.h"
#include "workflow/recipes/ColourInputOptions.h"
#include "workflow/recipes/InputSteps.h"
#include "workflow/recipes/ProcessSteps.h"

#include <algorithm>
#include <cmath>

namespace halvorn::WorkflowFile {
namespace {

// A number as the file writes it: a value that is not finite is written as the field's default.
double Finite(double value, double fallback) {
    // JSON has no notation for NaN or infinity, and the library would write null, which the reader
    // takes as a missing key. With the default written instead, the file holds a definite number.
    return std::isfinite(value) ? value : fallback;
}

// Reads the keys of one options object; a value of the wrong kind is refused naming the key.
class FieldReader {
public:
    // Keeps a reference and copies nothing, so the object must outlive the reader.
    explicit FieldReader(const Json& object) : m_object(object) {}

    // The key's value clamped into [low, high]; the current value when the key is missing, null or not finite.
    double Number(const char* key, double current, double low, double high) const {
        const Json* value = Present(key);
        if (value == nullptr) {
            return current;
        }
        if (!value->is_number()) {
            throw WrongKind(key, "number");
        }
        const double read = value->get<double>();
        // Clamping applies to what the file says: 3.7 in a range of 0 to 1 becomes 1. The current
        // value is handed back as it is, without being clamped.
        return std::isfinite(read) ? std::clamp(read, low, high) : current;
    }

    // As Number, then cut toward zero.
    int Integer(const char* key, int current, int low, int high) const {
        // Clamping comes before the cast, so a huge number cannot overflow int: 1e12 in a range of
        // 1 to 5 gives 5, and 3.9 gives 3. A current value taken as the fallback passes through
        // double unchanged.
        const double read = Number(key, current, low, high);
        return static_cast<int>(std::trunc(read));
    }

    // Accepts JSON booleans alone; 0, 1 or the text "true" is refused, not converted.
    bool Flag(const char* key, bool current) const {
        const Json* value = Present(key);
        if (value == nullptr) {
            return current;
        }
        if (!value->is_boolean()) {
            throw WrongKind(key, "true or false");
        }
        return value->get<bool>();
    }

    // The word, or none when missing or null.
    std::optional<std::string> Word(const char* key) const {
        // Any text is returned, known or not; the callers decide what an unknown word means.
        const Json* value = Present(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            throw WrongKind(key, "text");
        }
        return value->get<std::string>();
    }

    // Treats a missing key and a JSON null alike, which lets the readers above test one pointer.
    // The pointer leads into the object itself, so it holds as long as the object lives unchanged.
    const Json* Present(const char* key) const {
        const auto found = m_object.find(key);
        return found == m_object.end() || found->is_null() ? nullptr : &*found;
    }

    // Builds the error and leaves the throw to the caller. For "strength" and "number" the
    // sentence reads: The workflow file's "strength" is not a number.
    static InvalidData WrongKind(const std::string& key, const std::string& kind) {
        return InvalidData("The workflow file's \"" + key + "\" is not a " + kind + ".");
    }

private:
    const Json& m_object;
};

// Matches exactly, case included. An unknown word gives none rather than an error, and the callers
// differ in what they do then: GradientFrom takes BuiltIn, MosaicFrom keeps the current method.
std::optional<GradientMethod> MethodOfWord(const std::string& word) {
    if (word == "ai") return GradientMethod::Ai;
    if (word == "fit") return GradientMethod::SampleFree;
    if (word == "builtin") return GradientMethod::BuiltIn;
    return std::nullopt;
}

// The inverse of MethodOfWord; a new method needs its word in both. The words belong to the file
// format, so an enumerator can be renamed without touching saved files.
const char* WordOf(GradientMethod method) {
    switch (method) {
    case GradientMethod::Ai: return "ai";
    case GradientMethod::SampleFree: return "fit";
    case GradientMethod::BuiltIn: return "builtin";
    }
    // Reached for a value that is none of the enumerators, which a cast could produce.
    return "builtin";
}

// The highest degree accepted from a file depends on the method, so callers must settle the method
// first. A degree of 6 stays 6 with "fit" but becomes 4 with "ai" or "builtin".
int DegreeLimit(GradientMethod method) {
    return method == GradientMethod::SampleFree ? 6 : 4;
}

// Doubles pass through Finite with the recipe defaults as fallback; the flags need no such guard.
// The other writers follow the same pattern.
Json BlurJson(const BlurOptions& o) {
    const BlurOptions d = WorkflowRecipes::BlurDefaults();
    return Json{{"type", "blur"},
                {"sharpenStars", Finite(o.SharpenStars, d.SharpenStars)},
                {"sharpenNonstellar", Finite(o.SharpenNonstellar, d.SharpenNonstellar)},
                {"starHalos", Finite(o.StarHalos, d.StarHalos)},
                {"autoPsf", o.AutoPsf},
                {"psfDiameter", Finite(o.PsfDiameter, d.PsfDiameter)},
                {"correctOnly", o.CorrectOnly}};
}

// Starts from nothing but the file's object and the current record c: a key that is absent keeps
// c's value, and a sharpenStars of 0.9 is cut to 0.7. The limits stand here and not in the writer,
// so a value outside them can be written but comes back clamped.
BlurOptions BlurFrom(const FieldReader& r, const BlurOptions& c) {
    return BlurOptions{.SharpenStars = r.Number("sharpenStars", c.SharpenStars, 0, 0.7),
                       .SharpenNonstellar = r.Number("sharpenNonstellar", c.SharpenNonstellar, 0, 1),
                       .StarHalos = r.Number("starHalos", c.StarHalos, -0.5, 0.5),
                       .AutoPsf = r.Flag("autoPsf", c.AutoPsf),
                       .PsfDiameter = r.Number("psfDiameter", c.PsfDiameter, 0, 8),
                       .CorrectOnly = r.Flag("correctOnly", c.CorrectOnly)};
}

Json DenoiseJson(const DenoiseOptions& o) {
    const DenoiseOptions d = WorkflowRecipes::DenoiseDefaults();
    return Json{{"type", "denoise"},
                {"strength", Finite(o.Strength, d.Strength)},
                {"iterations", o.Iterations},
                {"separateColor", o.SeparateColor},
                {"separateFrequency", o.SeparateFrequency},
                {"hfIntensity", Finite(o.HfIntensity, d.HfIntensity)},
                {"hfColor", Finite(o.HfColor, d.HfColor)},
                {"lfIntensity", Finite(o.LfIntensity, d.LfIntensity)},
                {"lfColor", Finite(o.LfColor, d.LfColor)},
                {"scale", Finite(o.Scale, d.Scale)}};
}

// Iterations is a whole number from 1 to 5: 2.8 reads as 2 and 0 as 1. The scale starts at 1, so a
// 0 in the file becomes 1, unlike the strengths, which may be 0.
DenoiseOptions DenoiseFrom(const FieldReader& r, const DenoiseOptions& c) {
    return DenoiseOptions{.Strength = r.Number("strength", c.Strength, 0, 1),
                          .Iterations = r.Integer("iterations", c.Iterations, 1, 5),
                          .SeparateColor = r.Flag("separateColor", c.SeparateColor),
                          .SeparateFrequency = r.Flag("separateFrequency", c.SeparateFrequency),
                          .HfIntensity = r.Number("hfIntensity", c.HfIntensity, 0, 1),
                          .HfColor = r.Number("hfColor", c.HfColor, 0, 1),
                          .LfIntensity = r.Number("lfIntensity", c.LfIntensity, 0, 1),
                          .LfColor = r.Number("lfColor", c.LfColor, 0, 1),
                          .Scale = r.Number("scale", c.Scale, 1, 100)};
}

// The degree is written without regard to the method's limit; GradientFrom applies that limit when
// reading.
Json GradientJson(const GradientOptions& o) {
    const GradientOptions d = WorkflowRecipes::GradientDefaults();
    return Json{{"type", "gradient"},
                {"method", WordOf(o.Method)},
                {"divide", o.Divide},
                {"local", o.Local},
                {"smoothing", Finite(o.Smoothing, d.Smoothing)},
                {"degree", o.Degree},
                {"smoothness", Finite(o.Smoothness, d.Smoothness)},
                {"autoSkip", o.AutoSkipNebula}};
}

GradientOptions GradientFrom(const FieldReader& r, const GradientOptions& c) {
    const std::optional<std::string> word = r.Word("method");
    // A missing or unknown word gives BuiltIn, not the current record's method. The result is
    // needed before the record is built because it sets the limit for the degree below.
    const GradientMethod method = word ? MethodOfWord(*word).value_or(GradientMethod::BuiltIn) : GradientMethod::BuiltIn;
    // Designated initializers must follow the order in which the struct declares its fields, so
    // this order differs from that of the keys in GradientJson. The order of keys in the file does
    // not matter, since they are looked up by name.
    return GradientOptions{.Method = method,
                           .Divide = r.Flag("divide", c.Divide),
                           .Smoothing = r.Number("smoothing", c.Smoothing, 0, 1),
                           .Degree = r.Integer("degree", c.Degree, 1, DegreeLimit(method)),
                           .Smoothness = r.Number("smoothness", c.Smoothness, 0, 5),
                           .Local = r.Flag("local", c.Local),
                           .AutoSkipNebula = r.Flag("autoSkip", c.AutoSkipNebula)};
}

Json BlendJson(const HaBlendOptions& o) {
    const HaBlendOptions d = WorkflowRecipes::BlendDefaults();
    return Json{{"type", "haBlend"},
                {"redAmount", Finite(o.RedAmount, d.RedAmount)},
                {"luminanceAmount", Finite(o.LuminanceAmount, d.LuminanceAmount)},
                {"threshold", Finite(o.Threshold, d.Threshold)},
                {"continuumScale", Finite(o.ContinuumScale, d.ContinuumScale)},
                {"balmerBlue", Finite(o.BalmerBlue, d.BalmerBlue)},
                {"smoothing", Finite(o.Smoothing, d.Smoothing)},
                {"oiiiAmount", Finite(o.OiiiAmount, d.OiiiAmount)}};
}

// The continuum scale has a lower limit above zero, so 0 in the file reads as 0.2; the amounts may
// be 0. The red and OIII amounts go up to 1.5, the luminance amount just to 1.
HaBlendOptions BlendFrom(const FieldReader& r, const HaBlendOptions& c) {
    return HaBlendOptions{.RedAmount = r.Number("redAmount", c.RedAmount, 0, 1.5),
                          .LuminanceAmount = r.Number("luminanceAmount", c.LuminanceAmount, 0, 1),
                          .Threshold = r.Number("threshold", c.Threshold, 0, 4),
                          .ContinuumScale = r.Number("continuumScale", c.ContinuumScale, 0.2, 2.5),
                          .BalmerBlue = r.Number("balmerBlue", c.BalmerBlue, 0, 0.5),
                          .Smoothing = r.Number("smoothing", c.Smoothing, 0, 1),
                          .OiiiAmount = r.Number("oiiiAmount", c.OiiiAmount, 0, 1.5)};
}

// The type word is "nbSmooth", though the object carries gains as well. OptionsFromJson compares
// with the same word, so the two places must stay equal.
Json TuneJson(const NarrowbandCombineOptions& o) {
    const NarrowbandCombineOptions d = WorkflowRecipes::TuneDefaults();
    return Json{{"type", "nbSmooth"},
                {"smoothOiii", Finite(o.SmoothOiii, d.SmoothOiii)},
                {"smoothHa", Finite(o.SmoothHa, d.SmoothHa)},
                {"smoothSii", Finite(o.SmoothSii, d.SmoothSii)},
                {"gainOiii", Finite(o.GainOiii, d.GainOiii)},
                {"gainHa", Finite(o.GainHa, d.GainHa)},
                {"gainSii", Finite(o.GainSii, d.GainSii)},
                {"chromaSmooth", Finite(o.ChromaSmooth, d.ChromaSmooth)}};
}

// Smoothing values are held to 0 to 1 and gains to 0 to 12: a gainHa of 15 reads as 12, a negative
// gain as 0.
NarrowbandCombineOptions TuneFrom(const FieldReader& r, const NarrowbandCombineOptions& c) {
    return NarrowbandCombineOptions{.SmoothOiii = r.Number("smoothOiii", c.SmoothOiii, 0, 1),
                                    .SmoothHa = r.Number("smoothHa", c.SmoothHa, 0, 1),
                                    .SmoothSii = r.Number("smoothSii", c.SmoothSii, 0, 1),
                                    .GainOiii = r.Number("gainOiii", c.GainOiii, 0, 12),
                                    .GainHa = r.Number("gainHa", c.GainHa, 0, 12),
                                    .GainSii = r.Number("gainSii", c.GainSii, 0, 12),
                                    .ChromaSmooth = r.Number("chromaSmooth", c.ChromaSmooth, 0, 1)};
}

Json StarStretchJson(const StarStretchOptions& o) {
    const StarStretchOptions d = WorkflowRecipes::StarStretchDefaults();
    return Json{{"type", "starStretch"},
                {"brightness", Finite(o.Brightness, d.Brightness)},
                {"saturation", Finite(o.Saturation, d.Saturation)},
                {"tightness", Finite(o.Tightness, d.Tightness)},
                {"colorKeep", Finite(o.ColorKeep, d.ColorKeep)},
                {"coreSoftness", Finite(o.CoreSoftness, d.CoreSoftness)},
                {"strength", Finite(o.Strength, d.Strength)},
                {"haloMagenta", Finite(o.HaloMagenta, d.HaloMagenta)}};
}

// Brightness is kept within 0.02 and 0.9, so neither 0 nor 1 can come from a file: they read as
// 0.02 and 0.9.
StarStretchOptions StarStretchFrom(const FieldReader& r, const StarStretchOptions& c) {
    return StarStretchOptions{.Brightness = r.Number("brightness", c.Brightness, 0.02, 0.9),
                              .Saturation = r.Number("saturation", c.Saturation, 0, 3),
                              .Tightness = r.Number("tightness", c.Tightness, 0, 1),
                              .ColorKeep = r.Number("colorKeep", c.ColorKeep, 0, 1),
                              .CoreSoftness = r.Number("coreSoftness", c.CoreSoftness, 0, 1),
                              .Strength = r.Number("strength", c.Strength, 0, 1.5),
                              .HaloMagenta = r.Number("haloMagenta", c.HaloMagenta, 0, 1)};
}

// The keys "rotation" and "aspect" are shorter than the field names RotationDegrees and
// AspectIndex; CropFrom must look up these same short keys.
Json CropJson(const CropOptions& o) {
    const CropOptions d = WorkflowRecipes::CropDefaults();
    return Json{{"type", "crop"},
                {"x", Finite(o.X, d.X)},
                {"y", Finite(o.Y, d.Y)},
                {"width", Finite(o.Width, d.Width)},
                {"height", Finite(o.Height, d.Height)},
                {"rotation", Finite(o.RotationDegrees, d.RotationDegrees)},
                {"aspect", o.AspectIndex},
                {"autoTrim", o.AutoTrim},
                {"transposed90", o.Transposed90}};
}

// Fields are clamped one by one, with no rule tying them together. The rotation is clamped and not
// wrapped, so 190 becomes 180 rather than -170, and a width or height of 0 becomes 0.01.
CropOptions CropFrom(const FieldReader& r, const CropOptions& c) {
    return CropOptions{.X = r.Number("x", c.X, -1, 1),
                       .Y = r.Number("y", c.Y, -1, 1),
                       .Width = r.Number("width", c.Width, 0.01, 4),
                       .Height = r.Number("height", c.Height, 0.01, 4),
                       .RotationDegrees = r.Number("rotation", c.RotationDegrees, -180, 180),
                       .AspectIndex = r.Integer("aspect", c.AspectIndex, 0, 8),
                       .AutoTrim = r.Flag("autoTrim", c.AutoTrim),
                       .Transposed90 = r.Flag("transposed90", c.Transposed90)};
}

Json TrimJson(const MosaicPanelTrim& t) {
    // The fallbacks are the struct's own initial values, the same ones TrimFrom uses for missing
    // keys.
    const MosaicPanelTrim d;
    // An empty key is written as null, and TrimFrom drops an element whose key is null. Such a
    // trim is in the file but does not come back.
    return Json{{"key", t.Key.empty() ? Json(nullptr) : Json(t.Key)},
                {"brightness", Finite(t.Brightness, d.Brightness)},
                {"contrast", Finite(t.Contrast, d.Contrast)},
                {"background", Finite(t.Background, d.Background)},
                {"tiltY", Finite(t.TiltY, d.TiltY)},
                {"tiltX", Finite(t.TiltX, d.TiltX)},
                {"redCyan", Finite(t.RedCyan, d.RedCyan)},
                {"blueYellow", Finite(t.BlueYellow, d.BlueYellow)},
                {"saturation", Finite(t.Saturation, d.Saturation)}};
}

// Gives none for an element that cannot be assigned to a panel, and the caller skips it. A key or
// number of the wrong kind is still an error: a "key" of 7 refuses the whole file.
std::optional<MosaicPanelTrim> TrimFrom(const Json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const FieldReader r(element);
    const std::optional<std::string> key = r.Word("key");
    if (!key || key->empty()) {
        return std::nullopt;
    }
    // Missing numbers take the initial values, not those of a current trim, because the list is
    // read as a new whole and is not merged by key.
    const MosaicPanelTrim d;
    return MosaicPanelTrim{.Key = *key,
                           .Brightness = r.Number("brightness", d.Brightness, -1.5, 1.5),
                           .Contrast = r.Number("contrast", d.Contrast, -1.5, 1.5),
                           .Background = r.Number("background", d.Background, -1.5, 1.5),
                           .TiltY = r.Number("tiltY", d.TiltY, -1.5, 1.5),
                           .TiltX = r.Number("tiltX", d.TiltX, -1.5, 1.5),
                           .RedCyan = r.Number("redCyan", d.RedCyan, -0.8, 0.8),
                           .BlueYellow = r.Number("blueYellow", d.BlueYellow, -0.8, 0.8),
                           .Saturation = r.Number("saturation", d.Saturation, 0.1, 2.5)};
}

// Needs the raw object beside the reader because the trims are an array, for which FieldReader has
// no method.
MosaicOptions MosaicFrom(const FieldReader& r, const MosaicOptions& c, const Json& object) {
    // Used in the initializer below, where just "stg" selects the stereographic projection. An
    // absent or different word gives GnomonicTan whatever the current record holds.
    const std::optional<std::string> projection = r.Word("projection");
    const std::optional<std::string> methodWord = r.Word("panelGradMethod");
    // An unknown word ends up the same as a missing one, so the current method stays in both
    // cases.
    const std::optional<GradientMethod> readMethod = methodWord ? MethodOfWord(*methodWord) : std::nullopt;
    const GradientMethod method = readMethod.value_or(c.PanelGradientMethod);
    // Stays none when the key is missing, is no array or yields no usable trim. The current
    // record's trims are not carried over, which fits the writer: it leaves the key out when there
    // are none.
    std::optional<std::vector<MosaicPanelTrim>> trims;
    const auto found = object.find("panelTrims");
    if (found != object.end() && found->is_array()) {
        std::vector<MosaicPanelTrim> read;
        for (const Json& element : *found) {
            if (std::optional<MosaicPanelTrim> trim = TrimFrom(element)) {
                read.push_back(std::move(*trim));
            }
        }
        if (!read.empty()) {
            trims = std::move(read);
        }
    }
    // MaxOutputDimension is not part of the file, so it is copied from the current record. The
    // degree limit uses the method settled above: with "fit" in the file a panelGradDegree of 5 is
    // kept, with "ai" it becomes 4.
    return MosaicOptions{
        .Projection = projection == "stg" ? MosaicProjection::Stereographic : MosaicProjection::GnomonicTan,
        .ScaleFactor = r.Number("scaleFactor", c.ScaleFactor, 0.25, 2),
        .FeatherFraction = r.Number("featherFraction", c.FeatherFraction, 0.03, 0.45),
        .EqualizeBackground = r.Flag("equalizeBackground", c.EqualizeBackground),
        .MultiBandBlend = r.Flag("multiBandBlend", c.MultiBandBlend),
        .MaxOutputDimension = c.MaxOutputDimension,
        .FlattenPanelsFirst = r.Flag("flattenPanelsFirst", c.FlattenPanelsFirst),
        .EqualizePanelFrameCounts = r.Flag("equalizePanelFrameCounts", c.EqualizePanelFrameCounts),
        .PanelTrims = std::move(trims),
        .PanelGradientMethod = method,
        .PanelGradientDegree = r.Integer("panelGradDegree", c.PanelGradientDegree, 1, DegreeLimit(method)),
        .PanelGradientDivide = r.Flag("panelGradDivide", c.PanelGradientDivide),
        .PanelGradientLocal = r.Flag("panelGradLocal", c.PanelGradientLocal),
        .PanelGradientSmoothing = r.Number("panelGradSmoothing", c.PanelGradientSmoothing, 0, 1),
        .EdgeCropFraction = r.Number("edgeCropFraction", c.EdgeCropFraction, 0, 0.2)};
}

// The enumerations are written as their numbers, which makes those numbers part of the file
// format. Reordering the enumerators would change what saved files mean.
Json SpccJson(const SpccOptions& o) {
    return Json{{"type", "spcc"},
                {"mode", static_cast<int>(o.Mode)},
                {"sensor", static_cast<int>(o.Sensor)},
                {"filters", static_cast<int>(o.Filters)},
                {"whiteRef", static_cast<int>(o.WhiteReference)},
                {"neutralizeBg", o.NeutralizeBackground}};
}

// The clamp runs before the cast, so a number from the file cannot fall outside the given limits:
// a mode of 7 becomes 2. The limits are literals, so a new enumerator beyond one stays unreachable
// from a file until the limit is raised.
SpccOptions SpccFrom(const FieldReader& r, const SpccOptions& c) {
    return SpccOptions{
        .Mode = static_cast<ColorCalibrationMode>(r.Integer("mode", static_cast<int>(c.Mode), 0, 2)),
        .Sensor = static_cast<SpccSensorProfile>(r.Integer("sensor", static_cast<int>(c.Sensor), 0, 5)),
        .Filters = static_cast<SpccFilterProfile>(r.Integer("filters", static_cast<int>(c.Filters), 0, 3)),
        .WhiteReference =
            static_cast<SpccWhiteReference>(r.Integer("whiteRef", static_cast<int>(c.WhiteReference), 0, 3)),
        .NeutralizeBackground = r.Flag("neutralizeBg", c.NeutralizeBackground)};
}

// A "type" that is missing or not a text counts as no match and is not an error, unlike the other
// keys, whose wrong kind is refused.
bool TypeIs(const Json& object, const char* word) {
    const auto found = object.find("type");
    return found != object.end() && found->is_string() && found->get<std::string>() == word;
}

} // namespace

// Also used by OptionsToJson for mosaic steps. MaxOutputDimension is left out on purpose of the
// format: MosaicFrom takes it from the receiving step.
Json SerializeMosaicOptions(const MosaicOptions& o) {
    const MosaicOptions d = WorkflowRecipes::StitchDefaults();
    Json json{{"type", "mosaic"},
              {"projection", o.Projection == MosaicProjection::Stereographic ? "stg" : "tan"},
              {"scaleFactor", Finite(o.ScaleFactor, d.ScaleFactor)},
              {"featherFraction", Finite(o.FeatherFraction, d.FeatherFraction)},
              {"equalizeBackground", o.EqualizeBackground},
              {"multiBandBlend", o.MultiBandBlend},
              {"flattenPanelsFirst", o.FlattenPanelsFirst},
              {"equalizePanelFrameCounts", o.EqualizePanelFrameCounts},
              {"panelGradMethod", WordOf(o.PanelGradientMethod)},
              {"panelGradDegree", o.PanelGradientDegree},
              {"panelGradDivide", o.PanelGradientDivide},
              {"panelGradLocal", o.PanelGradientLocal},
              {"panelGradSmoothing", Finite(o.PanelGradientSmoothing, d.PanelGradientSmoothing)},
              {"edgeCropFraction", Finite(o.EdgeCropFraction, d.EdgeCropFraction)}};
    // No trims and an empty list look the same in the file, both without the key, and both read
    // back as none.
    if (o.PanelTrims && !o.PanelTrims->empty()) {
        Json trims = Json::array();
        for (const MosaicPanelTrim& trim : *o.PanelTrims) {
            trims.push_back(TrimJson(trim));
        }
        json["panelTrims"] = std::move(trims);
    }
    return json;
}

// Tries the record kinds in turn; a new kind needs a branch here and one in OptionsFromJson with
// the same type word.
std::optional<Json> OptionsToJson(const StepOptions& options) {
    if (const auto* o = options.As<BlurOptions>()) return BlurJson(*o);
    // KeepStars is not written, so the reader below has to take it from the current record.
    if (const auto* o = options.As<StarRemovalOptions>()) return Json{{"type", "starRemoval"}, {"unscreen", o->Unscreen}};
    if (const auto* o = options.As<DenoiseOptions>()) return DenoiseJson(*o);
    if (const auto* o = options.As<GradientOptions>()) return GradientJson(*o);
    if (const auto* o = options.As<HaBlendOptions>()) return BlendJson(*o);
    if (const auto* o = options.As<NarrowbandCombineOptions>()) return TuneJson(*o);
    if (const auto* o = options.As<StarStretchOptions>()) return StarStretchJson(*o);
    if (const auto* o = options.As<CropOptions>()) return CropJson(*o);
    if (const auto* o = options.As<MosaicOptions>()) return SerializeMosaicOptions(*o);
    // Palette is likewise left out and stays a matter of the receiving step.
    if (const auto* o = options.As<ColourInputOptions>()) return Json{{"type", "colour"}, {"matchRgbSnr", o->MatchRgbSnr}};
    if (const auto* o = options.As<SpccOptions>()) return SpccJson(*o);
    // ToJson then writes no "options" for the step.
    return std::nullopt;
}

// The current record decides which type word is expected. On a mismatch the result is none and the
// fields are never read, so a gradient object offered to a blur step is ignored even if its
// "degree" is a text. With a matching type, a field of the wrong kind throws InvalidData.
std::optional<StepOptions> OptionsFromJson(const Json& object, const StepOptions& current,
                                           const NumberCulture& culture) {
    // Apply has tested this already; the check covers other callers, since the reader's lookups
    // need an object.
    if (!object.is_object()) {
        return std::nullopt;
    }
    const FieldReader r(object);
    if (const auto* c = current.As<BlurOptions>()) {
        return TypeIs(object, "blur") ? std::optional(StepOptions::Of(BlurFrom(r, *c), culture)) : std::nullopt;
    }
    if (const auto* c = current.As<StarRemovalOptions>()) {
        if (!TypeIs(object, "starRemoval")) return std::nullopt;
        // The whole record is replaced, so KeepStars must be copied over by hand or it would fall
        // back to its initial value.
        return StepOptions::Of(StarRemovalOptions{.KeepStars = c->KeepStars, .Unscreen = r.Flag("unscreen", c->Unscreen)});
    }
    if (const auto* c = current.As<DenoiseOptions>()) {
        return TypeIs(object, "denoise") ? std::optional(StepOptions::Of(DenoiseFrom(r, *c), culture)) : std::nullopt;
    }
    if (const auto* c = current.As<GradientOptions>()) {
        return TypeIs(object, "gradient") ? std::optional(StepOptions::Of(GradientFrom(r, *c), culture)) : std::nullopt;
    }
    if (const auto* c = current.As<HaBlendOptions>()) {
        return TypeIs(object, "haBlend") ? std::optional(StepOptions::Of(BlendFrom(r, *c), culture)) : std::nullopt;
    }
    if (const auto* c = current.As<NarrowbandCombineOptions>()) {
        return TypeIs(object, "nbSmooth") ? std::optional(StepOptions::Of(TuneFrom(r, *c), culture)) : std::nullopt;
    }
    if (const auto* c = current.As<StarStretchOptions>()) {
        return TypeIs(object, "starStretch") ? std::optional(StepOptions::Of(StarStretchFrom(r, *c))) : std::nullopt;
    }
    if (const auto* c = current.As<CropOptions>()) {
        return TypeIs(object, "crop") ? std::optional(StepOptions::Of(CropFrom(r, *c))) : std::nullopt;
    }
    if (const auto* c = current.As<MosaicOptions>()) {
        return TypeIs(object, "mosaic") ? std::optional(StepOptions::Of(MosaicFrom(r, *c, object), culture))
                                        : std::nullopt;
    }
    if (const auto* c = current.As<ColourInputOptions>()) {
        if (!TypeIs(object, "colour")) return std::nullopt;
        // As with KeepStars above, Palette is carried over because the file does not hold it.
        return StepOptions::Of(
            ColourInputOptions{.Palette = c->Palette, .MatchRgbSnr = r.Flag("matchRgbSnr", c->MatchRgbSnr)});
    }
    if (const auto* c = current.As<SpccOptions>()) {
        return TypeIs(object, "spcc") ? std::optional(StepOptions::Of(SpccFrom(r, *c))) : std::nullopt;
    }
    // A record kind without a branch above: Apply keeps the node's options and still counts the
    // step as matched.
    return std::nullopt;
}

} // namespace halvorn::WorkflowFile
