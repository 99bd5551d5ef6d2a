// The stored JSON form of FrameResult (declared in FrameResult.h). The scan database keeps every record in this
// form, and a database written by one run is read by every later one: member names, their order and the value
// kinds must not change.
#include "measure/FrameResult.h"

#include "common/JsonNumbers.h"
#include "common/JsonText.h"
#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <iterator>
#include <string>
#include <utility>

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

// A damaged record may hold a whole object where a value belongs; a message shows only its start, in ASCII so
// that the cut cannot split a character.
constexpr size_t ShownValueLength = 60;

// Every stored member of the record, in its written order. The visitor is handed each member's name and the
// member itself; the two computed members come as their getters, which the writer calls and the reader skips.
template <typename Record, typename Visitor> void VisitStored(Record& r, Visitor& v) {
    v("Path", r.Path);
    v("NStars", r.NStars);
    v("UnsaturatedStars", r.UnsaturatedStars);
    v("MedianFwhm", r.MedianFwhm);
    v("PsfFwhm", r.PsfFwhm);
    v("MoffatFwhm", r.MoffatFwhm);
    v("MoffatEccentricity", r.MoffatEccentricity);
    v("AnalysisBin", r.AnalysisBin);
    v("Measured", r.Measured);
    v("MedianHfr", r.MedianHfr);
    v("HfrStDev", r.HfrStDev);
    v("HfrStars", r.HfrStars);
    v("CoherentEllip", r.CoherentEllip);
    v("PixelScale", r.PixelScale);
    v.Computed("FwhmArcsec", &FrameResult::FwhmArcsec);
    v("TrailAngle", r.TrailAngle);
    v("GhostStrength", r.GhostStrength);
    v("GhostDx", r.GhostDx);
    v("GhostDy", r.GhostDy);
    v("SmearEllip", r.SmearEllip);
    v("SmearAngle", r.SmearAngle);
    v("SmearNoise", r.SmearNoise);
    v("TailShift", r.TailShift);
    v("TailDx", r.TailDx);
    v("TailDy", r.TailDy);
    v("StreakExcess", r.StreakExcess);
    v("StreakZ", r.StreakZ);
    v("StreakDx", r.StreakDx);
    v("StreakDy", r.StreakDy);
    v("StreakLength", r.StreakLength);
    v("ShapeSignature", r.ShapeSignature);
    v("ShapeNoise", r.ShapeNoise);
    v("ShapeDeviation", r.ShapeDeviation);
    v("WingShare", r.WingShare);
    v("WingRatio", r.WingRatio);
    v("Field", r.Field);
    v("WEllipMedian", r.WEllipMedian);
    v("FieldRotation", r.FieldRotation);
    v("NShapeStars", r.NShapeStars);
    v("SkyLevel", r.SkyLevel);
    v("Pedestal", r.Pedestal);
    v("SkyNoise", r.SkyNoise);
    v("Error", r.Error);
    v("Instrument", r.Instrument);
    v("Object", r.Object);
    v("Filter", r.Filter);
    v("ExpTime", r.ExpTime);
    v("DateObs", r.DateObs);
    v("PierSide", r.PierSide);
    v("Altitude", r.Altitude);
    v("Airmass", r.Airmass);
    v("Plate", r.Plate);
    v("PlateVersion", r.PlateVersion);
    v("ImageType", r.ImageType);
    v("Width", r.Width);
    v("Height", r.Height);
    v("BitDepth", r.BitDepth);
    v("Verdict", r.Verdict);
    v("Reasons", r.Reasons);
    v("Warnings", r.Warnings);
    v("FwhmRatio", r.FwhmRatio);
    v("HaloSpread", r.HaloSpread);
    v("HaloRatio", r.HaloRatio);
    v("HaloGlow", r.HaloGlow);
    v("HaloGlowRatio", r.HaloGlowRatio);
    v("RigFwhmRatio", r.RigFwhmRatio);
    v("StarRatio", r.StarRatio);
    v("CloudGlow", r.CloudGlow);
    v("Transparency", r.Transparency);
    v("TransparencyLoss", r.TransparencyLoss);
    v("SkyRatio", r.SkyRatio);
    v("SkyNoiseRatio", r.SkyNoiseRatio);
    v("SessionSize", r.SessionSize);
    v("SessionUnchecked", r.SessionUnchecked);
    v("CloudUnchecked", r.CloudUnchecked);
    v("BackgroundNoise", r.BackgroundNoise);
    v("CnnBadFraction", r.CnnBadFraction);
    v("CnnMeanBadProb", r.CnnMeanBadProb);
    v("CnnPatches", r.CnnPatches);
    v("CnnVerdict", r.CnnVerdict);
    v("CnnModel", r.CnnModel);
    v("CnnStretch", r.CnnStretch);
    v.Computed("IsLightFrame", &FrameResult::IsLightFrame);
}

// The field map nested in the record, in its written order.
template <typename Shape, typename Visitor> void VisitStoredShape(Shape& s, Visitor& v) {
    v("Cols", s.Cols);
    v("Rows", s.Rows);
    v("Fwhm", s.Fwhm);
    v("E1", s.E1);
    v("E2", s.E2);
    v("Count", s.Count);
}

Json Stored(const std::string& text) {
    return text;
}
Json Stored(int number) {
    return number;
}
Json Stored(double number) {
    return JsonDouble(number);
}
Json Stored(bool flag) {
    return flag;
}

template <typename T> Json Stored(const std::vector<T>& values) {
    Json array = Json::array();
    for (const auto& value : values) {
        array.push_back(Stored(value));
    }
    return array;
}

Json Stored(const FieldShape& shape);

Json Stored(const PlateSolution& plate) {
    return plate;
}

template <typename T> Json Stored(const std::optional<T>& value) {
    return value.has_value() ? Stored(*value) : Json(nullptr);
}

// Builds the JSON object of one record, member by member in visiting order.
template <typename Record> class Writer {
public:
    explicit Writer(const Record& record) : m_record(record) {}

    template <typename T> void operator()(std::string_view name, const T& member) {
        m_json[std::string(name)] = Stored(member);
    }

    template <typename Getter> void Computed(std::string_view name, Getter getter) {
        m_json[std::string(name)] = Stored((m_record.*getter)());
    }

    Json Take() { return std::move(m_json); }

private:
    const Record& m_record;
    Json m_json = Json::object();
};

Json Stored(const FieldShape& shape) {
    Writer<FieldShape> writer(shape);
    VisitStoredShape(shape, writer);
    return writer.Take();
}

std::string Shown(const Json& value) {
    std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (text.size() > ShownValueLength) {
        text.resize(ShownValueLength);
        text += "...";
    }
    return text;
}

[[noreturn]] void ThrowWrongKind(const Json& value, std::string_view expected) {
    throw InvalidDataException(fmt::format("The stored value {} is not {}", Shown(value), expected));
}

// Conversions from stored values. A plain number or flag takes no null; a text, a list of texts, a nullable value
// and a nested record do. Path and Verdict cannot be absent in a record, so a null there keeps the default, as a
// null list of reasons or warnings keeps the empty list and a null entry in one reads as an empty text.
void Read(const Json& value, int& member) {
    member = ReadJsonInt(value);
}
void Read(const Json& value, double& member) {
    member = ReadJsonDouble(value);
}

void Read(const Json& value, bool& member) {
    if (!value.is_boolean()) {
        ThrowWrongKind(value, "true or false");
    }
    member = value.get<bool>();
}

void Read(const Json& value, std::string& member) {
    if (value.is_string()) {
        member = value.get<std::string>();
    } else if (!value.is_null()) {
        ThrowWrongKind(value, "a text");
    }
}

void Read(const Json& value, std::vector<std::string>& member) {
    if (value.is_null()) {
        return;
    }
    if (!value.is_array()) {
        ThrowWrongKind(value, "a list of texts");
    }
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& element : value) {
        Read(element, texts.emplace_back());
    }
    member = std::move(texts);
}

template <typename Number> void Read(const Json& value, std::vector<Number>& member) {
    if (value.is_null()) {
        member.clear();
        return;
    }
    if (!value.is_array()) {
        ThrowWrongKind(value, "a list of numbers");
    }
    std::vector<Number> numbers;
    numbers.reserve(value.size());
    for (const auto& element : value) {
        Read(element, numbers.emplace_back());
    }
    member = std::move(numbers);
}

void Read(const Json& value, FieldShape& member);

void Read(const Json& value, PlateSolution& member) {
    member = value.get<PlateSolution>();
}

template <typename T> void Read(const Json& value, std::optional<T>& member) {
    if (value.is_null()) {
        member.reset();
        return;
    }
    T read{};
    Read(value, read);
    member = std::move(read);
}

// Sets the members of one record from a JSON object: a member found under its exact name replaces the default.
class Reader {
public:
    explicit Reader(const Json& object) : m_members(object.get_ref<const Json::object_t&>()) {}

    template <typename T> void operator()(std::string_view name, T& member) {
        if (const Json* value = Find(name)) {
            try {
                Read(*value, member);
            } catch (const InvalidDataException& error) {
                throw InvalidDataException(fmt::format("{} (member \"{}\")", error.what(), name));
            }
        }
    }

    template <typename Getter> void Computed(std::string_view, Getter) {}

private:
    const Json* Find(std::string_view name) {
        // Stored texts list the members in the written order, so the next one is nearly always the one asked for.
        if (m_next != m_members.end() && m_next->first == name) {
            return &(m_next++)->second;
        }
        for (auto member = m_members.begin(); member != m_members.end(); ++member) {
            if (member->first == name) {
                m_next = std::next(member);
                return &member->second;
            }
        }
        return nullptr;
    }

    const Json::object_t& m_members;
    Json::object_t::const_iterator m_next = m_members.begin();
};

void Read(const Json& value, FieldShape& member) {
    if (!value.is_object()) {
        ThrowWrongKind(value, "an object");
    }
    FieldShape shape;
    Reader reader(value);
    VisitStoredShape(shape, reader);
    member = std::move(shape);
}

} // namespace

nlohmann::ordered_json FrameResult::ToJson() const {
    Writer<FrameResult> writer(*this);
    VisitStored(*this, writer);
    return writer.Take();
}

std::string FrameResult::ToJsonText() const {
    return WriteJsonText(ToJson());
}

FrameResult FrameResult::FromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        throw InvalidDataException(fmt::format("The stored frame record {} is not a JSON object", Shown(json)));
    }
    FrameResult record;
    Reader reader(json);
    VisitStored(record, reader);
    return record;
}

std::optional<FrameResult> FrameResult::FromJsonText(std::string_view text) {
    const Json json = ParseJsonText(text);
    if (json.is_null()) {
        return std::nullopt;
    }
    return FromJson(json);
}

} // namespace halvorn
