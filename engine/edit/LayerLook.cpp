/*
 * Implements the value semantics of a layer look and of the smaller key its stretch fit is cached
 * by. Equality, hash and text of a look expand the shared field list through overloaded helpers
 * picked by field type, while the key names its five fields by hand. The step switches compare
 * settings with their neutral values, and the text form prints those switches among the fields
 * they read.
 */
#include "edit/LayerLook.h"

#include "common/InvariantNumber.h"
#include "common/SameValue.h"

#include <cmath>
#include <fmt/format.h>
#include <functional>
#include <string_view>

namespace halvorn {

namespace {

// A setting closer to neutral than this does nothing visible, so it does not switch its step on.
constexpr double NeutralTolerance = 0.0001;

// NaNs of different bit patterns compare equal in FieldEqual, so they must share one hash.
std::size_t FieldHash(double value) {
    return std::isnan(value) ? 0x7ff8u : std::hash<double>{}(value);
}
std::size_t FieldHash(bool value) {
    return value ? 1u : 2u;
}
template <typename Enum> std::size_t FieldHash(Enum value) {
    return static_cast<std::size_t>(value) + 3u;
}
std::size_t FieldHash(const ToneCurve& value) {
    return value.Hash();
}

// Overload resolution prefers this to the template for doubles; plain == would make a look holding
// NaN unequal to itself.
bool FieldEqual(double a, double b) {
    return SameValue(a, b);
}
template <typename T> bool FieldEqual(const T& a, const T& b) {
    return a == b;
}

std::string FieldText(double value) {
    return FormatRoundTrip(value);
}
std::string FieldText(bool value) {
    return value ? "True" : "False";
}
template <typename Enum> std::string FieldText(Enum value) {
    return std::string(halvorn::ToString(value));
}
std::string FieldText(const ToneCurve& value) {
    return value.ToString();
}

// Multiplication binds before the xor, so field order matters: hash 17 with value 1 gives 17000051
// ^ 1 = 17000050. Overflow wraps, as the type is unsigned.
void Combine(std::size_t& hash, std::size_t value) {
    hash = hash * 1000003u ^ value;
}

// NaN compares false and so counts as neutral.
bool Away(double value, double neutral) {
    return std::abs(value - neutral) > NeutralTolerance;
}

} // namespace

// Compares the same five fields that Hash() mixes; a field added to one must go into the other and
// into FitKey(), or looks with different fits share an entry.
bool LayerFitKey::operator==(const LayerFitKey& other) const {
    return SameValue(Brightness, other.Brightness) && SameValue(BlackClip, other.BlackClip) &&
           SameValue(White, other.White) && Mode == other.Mode && IsPreStretched == other.IsPreStretched;
}

std::size_t LayerFitKey::Hash() const {
    std::size_t hash = 17;
    Combine(hash, FieldHash(Brightness));
    Combine(hash, FieldHash(BlackClip));
    Combine(hash, FieldHash(White));
    Combine(hash, FieldHash(Mode));
    Combine(hash, FieldHash(IsPreStretched));
    return hash;
}

std::string LayerFitKey::ToString() const {
    return fmt::format("({}, {}, {}, {}, {})", FieldText(Brightness), FieldText(BlackClip), FieldText(White),
                       FieldText(Mode), FieldText(IsPreStretched));
}

LayerLook LayerLook::Default(LayerKind kind) {
    // Starts from the defaults of the field list; what isn't set below, such as White 1.0, is the
    // same for both kinds.
    LayerLook look;
    look.Mode = StretchMode::Hypermetric;
    look.Saturation = 1.2;
    if (kind == LayerKind::Stars) {
        look.Brightness = 0.15;
        look.ColorKeep = 0.65;
        look.HighlightCompress = 0;
    } else {
        look.Brightness = 0.11;
        look.ColorKeep = 0.55;
        look.HighlightCompress = 0.15;
    }
    return look;
}

LayerLook LayerLook::IdentityMerged() {
    // Fields left out keep their list defaults. A new field whose default alters the picture, as
    // CoreSoftness 0.65 does, has to be neutralised here too.
    LayerLook look;
    look.IsPreStretched = true;
    look.Mode = StretchMode::Mtf;
    look.Brightness = 0.5;
    look.BlackClip = 0;
    look.White = 1.0;
    look.HighlightCompress = 0;
    look.ColorKeep = 0;
    look.CoreSoftness = 0;
    look.Contrast = 0;
    look.Saturation = 1.0;
    return look;
}

bool LayerLook::HasLocalTone() const {
    // Shadows and Highlights act in both directions, the other two only above zero: DarkStructures
    // -0.5 leaves the step off.
    return std::abs(Shadows) > NeutralTolerance || std::abs(Highlights) > NeutralTolerance ||
           DarkStructures > NeutralTolerance || FineDetail > NeutralTolerance;
}

bool LayerLook::HasColourBalance() const {
    return std::abs(Temperature) > NeutralTolerance || std::abs(Tint) > NeutralTolerance;
}

bool LayerLook::HasHueLum() const {
    return Away(LumRed, 1) || Away(LumYellow, 1) || Away(LumGreen, 1) || Away(LumCyan, 1) || Away(LumBlue, 1) ||
           Away(LumMagenta, 1);
}

bool LayerLook::HasHueShift() const {
    return Away(HueRed, 0) || Away(HueYellow, 0) || Away(HueGreen, 0) || Away(HueCyan, 0) || Away(HueBlue, 0) ||
           Away(HueMagenta, 0);
}

LayerFitKey LayerLook::FitKey() const {
    return LayerFitKey{.Brightness = Brightness,
                       .BlackClip = BlackClip,
                       .White = White,
                       .Mode = Mode,
                       .IsPreStretched = IsPreStretched};
}

bool LayerLook::operator==(const LayerLook& other) const {
#define HALVORN_LOOK_EQUAL(type, name, initial) &&FieldEqual(name, other.name)
    // The leading true gives the first generated && its left operand.
    return true HALVORN_LAYER_LOOK_FIELDS(HALVORN_LOOK_EQUAL);
#undef HALVORN_LOOK_EQUAL
}

std::size_t LayerLook::Hash() const {
    std::size_t hash = 17;
#define HALVORN_LOOK_HASH(type, name, initial) Combine(hash, FieldHash(name));
    HALVORN_LAYER_LOOK_FIELDS(HALVORN_LOOK_HASH)
#undef HALVORN_LOOK_HASH
    return hash;
}

std::string LayerLook::ToString() const {
    std::string text = "LayerLook { ";
    const auto append = [&text](std::string_view name, const std::string& value) {
        // The opening text is 12 characters long, so the first field gets no comma. Changing that
        // text means changing this number.
        if (text.size() > 12) {
            text += ", ";
        }
        text += fmt::format("{} = {}", name, value);
    };
    // The derived flags sit after the last field they read.
    const auto field = [&](std::string_view name, const std::string& value) {
        append(name, value);
        // Matched by field name: renaming one of these four fields in the list would silently drop
        // its flag from the text.
        if (name == "StarReduceMode") {
            append("HasLocalTone", FieldText(HasLocalTone()));
        } else if (name == "Tint") {
            append("HasColourBalance", FieldText(HasColourBalance()));
        } else if (name == "LumMagenta") {
            append("HasHueLum", FieldText(HasHueLum()));
        } else if (name == "HueMagenta") {
            append("HasHueShift", FieldText(HasHueShift()));
        }
    };
#define HALVORN_LOOK_TEXT(type, name, initial) field(#name, FieldText(name));
    HALVORN_LAYER_LOOK_FIELDS(HALVORN_LOOK_TEXT)
#undef HALVORN_LOOK_TEXT
    append("FitKey", FitKey().ToString());
    return text + " }";
}

} // namespace halvorn
