/*
 * Turns settings records into JSON for the settings file or into one-line text, and turns JSON
 * back into records. A table of keys and member pointers for each record drives both directions,
 * so writing and reading agree on the names. Writer walks a record through its overloads for each
 * kind of value and keeps a stack of open brackets for commas and indentation. Reading parses the
 * whole text first, then starts from a default-built record and overwrites the members whose keys
 * are present. A value of the wrong kind throws SettingsFormatError, so no partly read settings
 * are returned.
 */
#include "settings/SettingsJson.h"

#include "common/InvariantNumber.h"
#include "common/JsonText.h"
#include "settings/AppSettings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

namespace halvorn::app {

namespace {

using Json = nlohmann::ordered_json;

// Deeper nesting than this is refused rather than followed: no settings record nests more than three levels.
constexpr int MaxDepth = MostJsonDepth;

// One member of a record: its key in the file and where the record keeps it. Members a record inherits (the
// thresholds of a screening profile) are named through the record's own type.
template <typename Record, typename Value> struct Member {
    std::string_view Key;
    // A pointer to member lets the same table entry fetch the value from a const record and assign
    // it in a record being read.
    Value Record::*Pointer;
};

// Record has to be named explicitly, because &ScreeningProfile::Trail has the type of a pointer
// into the base ScreeningThresholds, from which only Base can be deduced. The cast turns it into a
// pointer into the derived record, so all entries of a table share one record type.
template <typename Record, typename Base, typename Value>
constexpr Member<Record, Value> Field(std::string_view key, Value Base::*pointer) {
    return {key, static_cast<Value Record::*>(pointer)};
}

// The members of each record in the order the file holds them.
template <typename Record> struct Fields;

template <> struct Fields<RecentFolder> {
    // Name has two uses: it heads the one-line text, and its presence is what the requires checks
    // below test to tell a record from a plain value. Fields has no general definition, so the
    // test fails for other types.
    static constexpr std::string_view Name = "RecentFolder";
    static constexpr auto List() {
        return std::make_tuple(Field<RecentFolder>("Path", &RecentFolder::Path),
                               Field<RecentFolder>("Subfolders", &RecentFolder::Subfolders),
                               Field<RecentFolder>("Scanned", &RecentFolder::Scanned),
                               Field<RecentFolder>("Frames", &RecentFolder::Frames));
    }
};

// A key missing from the file leaves the member at its initialiser, so a file without
// "NotesDensity" reads as 0.7. A new member needs an entry here, or it is neither written nor
// read.
template <> struct Fields<SavedFrame> {
    static constexpr std::string_view Name = "SavedFrame";
    static constexpr auto List() {
        return std::make_tuple(
            Field<SavedFrame>("Style", &SavedFrame::Style), Field<SavedFrame>("TitleFont", &SavedFrame::TitleFont),
            Field<SavedFrame>("SubtitleFont", &SavedFrame::SubtitleFont),
            Field<SavedFrame>("FrameHex", &SavedFrame::FrameHex), Field<SavedFrame>("LineHex", &SavedFrame::LineHex),
            Field<SavedFrame>("TextHex", &SavedFrame::TextHex), Field<SavedFrame>("TextSize", &SavedFrame::TextSize),
            Field<SavedFrame>("BorderWidth", &SavedFrame::BorderWidth), Field<SavedFrame>("Align", &SavedFrame::Align),
            Field<SavedFrame>("SpacedTitle", &SavedFrame::SpacedTitle),
            Field<SavedFrame>("NotesObjects", &SavedFrame::NotesObjects),
            Field<SavedFrame>("NotesStars", &SavedFrame::NotesStars),
            Field<SavedFrame>("NotesConstellations", &SavedFrame::NotesConstellations),
            Field<SavedFrame>("NotesGrid", &SavedFrame::NotesGrid),
            Field<SavedFrame>("NotesCompass", &SavedFrame::NotesCompass),
            Field<SavedFrame>("NotesScaleBar", &SavedFrame::NotesScaleBar),
            Field<SavedFrame>("NotesDensity", &SavedFrame::NotesDensity),
            Field<SavedFrame>("NotesFont", &SavedFrame::NotesFont),
            Field<SavedFrame>("NotesTextSize", &SavedFrame::NotesTextSize),
            Field<SavedFrame>("NotesMarkHex", &SavedFrame::NotesMarkHex),
            Field<SavedFrame>("NotesTextHex", &SavedFrame::NotesTextHex),
            Field<SavedFrame>("NotesByKind", &SavedFrame::NotesByKind),
            Field<SavedFrame>("NotesSpaced", &SavedFrame::NotesSpaced),
            Field<SavedFrame>("LogoOn", &SavedFrame::LogoOn), Field<SavedFrame>("LogoPath", &SavedFrame::LogoPath),
            Field<SavedFrame>("LogoPlace", &SavedFrame::LogoPlace),
            Field<SavedFrame>("LogoSize", &SavedFrame::LogoSize),
            Field<SavedFrame>("LogoOpacity", &SavedFrame::LogoOpacity));
    }
};

// The Denoise members take their defaults from DenoiseOptions::PanelDefaults(), so a key the file
// lacks follows that preset rather than a number kept here.
template <> struct Fields<SavedTools> {
    static constexpr std::string_view Name = "SavedTools";
    static constexpr auto List() {
        return std::make_tuple(Field<SavedTools>("BlurStars", &SavedTools::BlurStars),
                               Field<SavedTools>("BlurNonstellar", &SavedTools::BlurNonstellar),
                               Field<SavedTools>("BlurHalos", &SavedTools::BlurHalos),
                               Field<SavedTools>("BlurAutoPsf", &SavedTools::BlurAutoPsf),
                               Field<SavedTools>("BlurPsf", &SavedTools::BlurPsf),
                               Field<SavedTools>("BlurCorrectOnly", &SavedTools::BlurCorrectOnly),
                               Field<SavedTools>("StarUnscreen", &SavedTools::StarUnscreen),
                               Field<SavedTools>("DenoiseStrength", &SavedTools::DenoiseStrength),
                               Field<SavedTools>("DenoiseIterations", &SavedTools::DenoiseIterations),
                               Field<SavedTools>("DenoiseSeparateColor", &SavedTools::DenoiseSeparateColor),
                               Field<SavedTools>("DenoiseSeparateFrequency", &SavedTools::DenoiseSeparateFrequency),
                               Field<SavedTools>("DenoiseHfIntensity", &SavedTools::DenoiseHfIntensity),
                               Field<SavedTools>("DenoiseHfColor", &SavedTools::DenoiseHfColor),
                               Field<SavedTools>("DenoiseLfIntensity", &SavedTools::DenoiseLfIntensity),
                               Field<SavedTools>("DenoiseLfColor", &SavedTools::DenoiseLfColor),
                               Field<SavedTools>("DenoiseScale", &SavedTools::DenoiseScale),
                               Field<SavedTools>("GradientMethod", &SavedTools::GradientMethod),
                               Field<SavedTools>("GradientDivide", &SavedTools::GradientDivide),
                               Field<SavedTools>("GradientLocal", &SavedTools::GradientLocal),
                               Field<SavedTools>("GradientSmoothing", &SavedTools::GradientSmoothing),
                               Field<SavedTools>("GradientDegree", &SavedTools::GradientDegree),
                               Field<SavedTools>("GradientSmoothness", &SavedTools::GradientSmoothness));
    }
};

// IsBuiltIn, IsCustom and the built-in texts are not listed. A profile read from the file
// therefore has both flags false and no label, which makes it a user's profile, and its one-line
// text does not show them either.
template <> struct Fields<ScreeningProfile> {
    static constexpr std::string_view Name = "ScreeningProfile";
    static constexpr auto List() {
        return std::make_tuple(Field<ScreeningProfile>("Name", &ScreeningProfile::Name),
                               Field<ScreeningProfile>("Trail", &ScreeningProfile::Trail),
                               Field<ScreeningProfile>("GlowWarning", &ScreeningProfile::GlowWarning),
                               Field<ScreeningProfile>("MinAltitude", &ScreeningProfile::MinAltitude),
                               Field<ScreeningProfile>("DimmerStarsPercent", &ScreeningProfile::DimmerStarsPercent),
                               Field<ScreeningProfile>("RigSoftRatio", &ScreeningProfile::RigSoftRatio),
                               Field<ScreeningProfile>("SessionFwhmRatio", &ScreeningProfile::SessionFwhmRatio),
                               Field<ScreeningProfile>("HaloRatio", &ScreeningProfile::HaloRatio),
                               Field<ScreeningProfile>("MaxFwhm", &ScreeningProfile::MaxFwhm),
                               Field<ScreeningProfile>("MaxFwhmInPixels", &ScreeningProfile::MaxFwhmInPixels));
    }
};

// The outermost record of the settings file. Reordering these entries changes only the order
// written, since reading finds members by key; renaming a key makes the value under the old key be
// ignored.
template <> struct Fields<AppSettings> {
    static constexpr std::string_view Name = "AppSettings";
    static constexpr auto List() {
        return std::make_tuple(
            Field<AppSettings>("Width", &AppSettings::Width), Field<AppSettings>("Height", &AppSettings::Height),
            Field<AppSettings>("X", &AppSettings::X), Field<AppSettings>("Y", &AppSettings::Y),
            Field<AppSettings>("Maximized", &AppSettings::Maximized),
            Field<AppSettings>("UiScale", &AppSettings::UiScale),
            Field<AppSettings>("UiScalePicked", &AppSettings::UiScalePicked),
            Field<AppSettings>("ShowWelcome", &AppSettings::ShowWelcome),
            Field<AppSettings>("LoadStoredScansAtStart", &AppSettings::LoadStoredScansAtStart),
            Field<AppSettings>("StartShowsRecentStacks", &AppSettings::StartShowsRecentStacks),
            Field<AppSettings>("RejectOutliers", &AppSettings::RejectOutliers),
            Field<AppSettings>("FullResolutionColour", &AppSettings::FullResolutionColour),
            Field<AppSettings>("UseGpu", &AppSettings::UseGpu),
            Field<AppSettings>("CropCentred", &AppSettings::CropCentred),
            Field<AppSettings>("EditorFolded", &AppSettings::EditorFolded),
            Field<AppSettings>("CalibrationFolders", &AppSettings::CalibrationFolders),
            Field<AppSettings>("WorkflowFrameSets", &AppSettings::WorkflowFrameSets),
            Field<AppSettings>("RcAstroPath", &AppSettings::RcAstroPath),
            Field<AppSettings>("GraXpertPath", &AppSettings::GraXpertPath),
            Field<AppSettings>("StarNetPath", &AppSettings::StarNetPath),
            Field<AppSettings>("DeepSnrPath", &AppSettings::DeepSnrPath),
            Field<AppSettings>("StarRemoval", &AppSettings::StarRemoval),
            Field<AppSettings>("NoiseReduction", &AppSettings::NoiseReduction),
            Field<AppSettings>("Frame", &AppSettings::Frame), Field<AppSettings>("Tools", &AppSettings::Tools),
            Field<AppSettings>("TemporaryFolder", &AppSettings::TemporaryFolder),
            Field<AppSettings>("ServiceAddress", &AppSettings::ServiceAddress),
            Field<AppSettings>("DismissedScales", &AppSettings::DismissedScales),
            Field<AppSettings>("KeepStacks", &AppSettings::KeepStacks),
            Field<AppSettings>("KeptRecentStacks", &AppSettings::KeptRecentStacks),
            Field<AppSettings>("ShowBuildUp", &AppSettings::ShowBuildUp),
            Field<AppSettings>("NightVision", &AppSettings::NightVision),
            Field<AppSettings>("ShowStackStats", &AppSettings::ShowStackStats),
            Field<AppSettings>("FitsHandlerBefore", &AppSettings::FitsHandlerBefore),
            Field<AppSettings>("ShowNextSteps", &AppSettings::ShowNextSteps),
            Field<AppSettings>("SummaryMove", &AppSettings::SummaryMove),
            Field<AppSettings>("RejectFor", &AppSettings::RejectFor),
            Field<AppSettings>("CalculateMetrics", &AppSettings::CalculateMetrics),
            Field<AppSettings>("UseCnn", &AppSettings::UseCnn), Field<AppSettings>("CnnModel", &AppSettings::CnnModel),
            Field<AppSettings>("SessionsAsTree", &AppSettings::SessionsAsTree),
            Field<AppSettings>("RailFolded", &AppSettings::RailFolded),
            Field<AppSettings>("InspectorFolded", &AppSettings::InspectorFolded),
            Field<AppSettings>("RailByTarget", &AppSettings::RailByTarget),
            Field<AppSettings>("SessionStretch", &AppSettings::SessionStretch),
            Field<AppSettings>("SheetDetail", &AppSettings::SheetDetail),
            Field<AppSettings>("SkyConstellations", &AppSettings::SkyConstellations),
            Field<AppSettings>("SkyObjects", &AppSettings::SkyObjects),
            Field<AppSettings>("SkyGrid", &AppSettings::SkyGrid),
            Field<AppSettings>("SkyNamedStars", &AppSettings::SkyNamedStars),
            Field<AppSettings>("SkyDetected", &AppSettings::SkyDetected),
            Field<AppSettings>("SkyCompass", &AppSettings::SkyCompass),
            Field<AppSettings>("SkyVisibleOnly", &AppSettings::SkyVisibleOnly),
            Field<AppSettings>("SkyDensity", &AppSettings::SkyDensity),
            Field<AppSettings>("SkyFont", &AppSettings::SkyFont),
            Field<AppSettings>("SkyTextScale", &AppSettings::SkyTextScale),
            Field<AppSettings>("SkyLabelBackground", &AppSettings::SkyLabelBackground),
            Field<AppSettings>("SkyColours", &AppSettings::SkyColours),
            Field<AppSettings>("RecentFolders", &AppSettings::RecentFolders),
            Field<AppSettings>("Profiles", &AppSettings::Profiles),
            Field<AppSettings>("ProfileName", &AppSettings::ProfileName),
            Field<AppSettings>("MultiFolderRoot", &AppSettings::MultiFolderRoot),
            Field<AppSettings>("MoveMode", &AppSettings::MoveMode),
            Field<AppSettings>("RejectedSubfolder", &AppSettings::RejectedSubfolder),
            Field<AppSettings>("GoodSubfolder", &AppSettings::GoodSubfolder),
            Field<AppSettings>("MoveRoot", &AppSettings::MoveRoot),
            Field<AppSettings>("TargetOverrides", &AppSettings::TargetOverrides),
            Field<AppSettings>("GearEquipment", &AppSettings::GearEquipment));
    }
};

// Writes values as the settings file holds them (Layout::File) or as the one-line text form of a record
// (Layout::Line: "Name { Key = value, ... }").
class Writer {
public:
    enum class Layout { File, Line };

    explicit Writer(Layout layout) : m_layout(layout) {}

    // Moves the text out, so call it once, after the last value has been written.
    std::string Take() { return std::move(m_out); }

    // Chosen only for types that have a Fields table; the constraint removes it for lists, maps
    // and plain values, which have their own overloads. The second argument is ignored, as a
    // record takes its fallbacks from a default-built one.
    template <typename Record> void Value(const Record& record, const Record&) requires requires {
        Fields<Record>::Name;
    }
    {
        // Built once for each record type. Its members serve as fallbacks for numbers that are not
        // finite: a NaN in SavedFrame::TextSize is written as 1.
        static const Record defaults{};
        if (m_layout == Layout::Line) {
            m_out += Fields<Record>::Name;
            m_out += ' ';
        }
        Open('{');
        // Unpacks the table and writes its members one after another; the comma fold guarantees
        // they come out in table order.
        std::apply(
            [&](const auto&... member) {
                (RecordMember(member.Key, record.*member.Pointer, defaults.*member.Pointer), ...);
            },
            Fields<Record>::List());
        Close('}');
    }

    // A number that is not finite cannot be written: the setting's default stands in for it.
    void Value(double number, double fallback) { m_out += FormatRoundTrip(std::isfinite(number) ? number : fallback); }
    void Value(bool flag, bool) { m_out += flag ? "true" : "false"; }
    void Value(int number, int) { m_out += fmt::format("{}", number); }
    void Value(std::int64_t number, std::int64_t) { m_out += fmt::format("{}", number); }
    // Written as its underlying number, which the reader takes back through the int overload.
    void Value(IssueClass kinds, IssueClass) { m_out += fmt::format("{}", static_cast<std::int32_t>(kinds)); }
    void Value(const std::string& text, const std::string&) { AppendJsonString(m_out, text); }
    void Value(const DateTimeStamp& time, const DateTimeStamp&) { AppendJsonString(m_out, time.ToString()); }

    // Being no template, this overload is preferred to the general optional one below. It exists
    // because an optional number can hold a NaN or an infinity, which JSON cannot express.
    void Value(const std::optional<double>& number, const std::optional<double>& fallback) {
        if (number && !std::isfinite(*number)) {
            // Writes the default instead. The second call has an empty fallback, so a default that
            // is itself not finite ends as null rather than calling itself without end.
            Value(fallback, std::nullopt);
        } else if (number) {
            Value(*number, *number);
        } else {
            m_out += "null";
        }
    }
    template <typename Item> void Value(const std::optional<Item>& value, const std::optional<Item>&) {
        if (value) {
            // The value stands in as its own fallback: records and texts ignore that argument.
            Value(*value, *value);
        } else {
            m_out += "null";
        }
    }

    // An empty list gives "[]" in both layouts, because no item marks the level as used.
    template <typename Item> void Value(const std::vector<Item>& items, const std::vector<Item>&) {
        Open('[');
        for (const auto& item : items) {
            NextItem();
            Value(item, item);
        }
        Close(']');
    }

    // Keys are quoted and followed by a colon in the one-line layout too, unlike the members of a
    // record, because map keys are data and may hold any characters.
    template <typename Item> void Value(const OrderedMap<Item>& map, const OrderedMap<Item>&) {
        Open('{');
        for (const auto& [key, item] : map) {
            NextItem();
            AppendJsonString(m_out, key);
            m_out += ": ";
            Value(item, item);
        }
        Close('}');
    }

private:
    // One bracket that is still open. Empty turns false with its first item and decides whether a
    // comma is due and whether the closing bracket needs spacing.
    struct Level {
        char Bracket;
        bool Empty = true;
    };

    // Each Open needs a matching Close: the number of open levels is also the indentation depth.
    void Open(char bracket) {
        m_out += bracket;
        m_levels.push_back({bracket});
    }

    void Close(char bracket) {
        // Copied, as pop_back destroys the original. The level is removed before NewLine runs, so
        // the closing bracket is indented like the line that opened it, two spaces less than its
        // items.
        const Level level = m_levels.back();
        m_levels.pop_back();
        if (!level.Empty) {
            if (m_layout == Layout::File) {
                NewLine();
            } else if (level.Bracket == '{') {
                // Only braces are padded on one line: "{ A = 1 }" but "[1, 2]".
                m_out += ' ';
            }
        }
        m_out += bracket;
    }

    // Must run before each item, with the level open: it writes the separator left over from the
    // item before, so no trailing comma can arise.
    void NextItem() {
        Level& level = m_levels.back();
        if (!level.Empty) {
            m_out += ',';
        }
        if (m_layout == Layout::File) {
            NewLine();
        } else if (!level.Empty || level.Bracket == '{') {
            // The first item of a list gets no space, which yields "[1, 2]"; the first in braces
            // gets one.
            m_out += ' ';
        }
        level.Empty = false;
    }

    void NewLine() {
        m_out += "\r\n";
        // With the record and a list inside it open, there are two levels, so the list's items
        // start after four spaces. An item of the outermost record starts after two.
        m_out.append(2 * m_levels.size(), ' ');
    }

    // The key is quoted in the file layout, as JSON demands, and bare before " = " in the one-line
    // layout.
    template <typename Item> void RecordMember(std::string_view key, const Item& value, const Item& fallback) {
        NextItem();
        if (m_layout == Layout::File) {
            AppendJsonString(m_out, key);
            m_out += ": ";
        } else {
            m_out += key;
            m_out += " = ";
        }
        Value(value, fallback);
    }

    Layout m_layout;
    std::string m_out;
    // The open brackets, outermost first; Close and NextItem need at least one.
    std::vector<Level> m_levels;
};

[[noreturn]] void Fail(const std::string& what) {
    throw SettingsFormatError(what);
}

// A literal too large for 64 bits is parsed by the library as a floating-point number, so it is
// refused by the first check rather than by the range checks.
std::int64_t ReadInteger(const Json& value, std::int64_t smallest, std::int64_t largest) {
    // Only a plain integer counts: 12.0 or 1e1 are numbers with a fraction or an exponent, not integers.
    if (!value.is_number_integer()) {
        Fail("an integer was expected");
    }
    // The library holds literals without a minus sign as unsigned. They need only the upper check,
    // as both callers pass a negative lower limit, and comparing as unsigned keeps a value above
    // the int64 range from wrapping to a negative one.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(largest)) {
            Fail("an integer is out of range");
        }
        return static_cast<std::int64_t>(number);
    }
    // Negative literals arrive here: for an int, -2147483648 passes and -2147483649 is refused.
    const auto number = value.get<std::int64_t>();
    if (number < smallest || number > largest) {
        Fail("an integer is out of range");
    }
    return number;
}

// Declared early because the optional and list readers below call it before its definition, while
// it calls them in turn for a record's members.
template <typename Record> Record ReadRecord(const Json& value);

// Integers count too, so a file may hold 1 where 1.0 is meant. Null is refused, as it is for flags
// and integers.
void Read(const Json& value, double& target) {
    if (!value.is_number()) {
        Fail("a number was expected");
    }
    target = value.get<double>();
}

void Read(const Json& value, bool& target) {
    if (!value.is_boolean()) {
        Fail("true or false was expected");
    }
    target = value.get<bool>();
}

// The limits are those of 32 bits, so the cast cannot lose anything: 2147483648 fails instead of
// wrapping.
void Read(const Json& value, int& target) {
    target = static_cast<int>(
        ReadInteger(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void Read(const Json& value, std::int64_t& target) {
    target = ReadInteger(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

void Read(const Json& value, IssueClass& target) {
    int number = 0;
    Read(value, number);
    target = static_cast<IssueClass>(number);
}

// The record never holds null here, so a null in the file leaves the default in place.
void Read(const Json& value, std::string& target) {
    if (value.is_null()) {
        return;
    }
    if (!value.is_string()) {
        Fail("a text was expected");
    }
    target = value.get<std::string>();
}

void Read(const Json& value, DateTimeStamp& target) {
    // get_ptr gives a null pointer when the value is not a string, so a number, a null and a text
    // that Parse refuses all end in the same failure.
    const auto* text = value.get_ptr<const std::string*>();
    const auto time = text != nullptr ? DateTimeStamp::Parse(*text) : std::nullopt;
    if (!time) {
        Fail("a date and time was expected");
    }
    target = *time;
}

// Here null is a real value: it clears the member even when its default holds something, unlike
// the text, list and map readers, which keep the default on null.
template <typename Item> void Read(const Json& value, std::optional<Item>& target) {
    if (value.is_null()) {
        target.reset();
        return;
    }
    Item item{};
    // Records have no Read overload of their own, so they go through ReadRecord; if constexpr
    // keeps the other branch from being compiled for them.
    if constexpr (requires { Fields<Item>::Name; }) {
        item = ReadRecord<Item>(value);
    } else {
        Read(value, item);
    }
    target = std::move(item);
}

template <typename Item> void Read(const Json& value, std::vector<Item>& target) {
    if (value.is_null()) {
        return;
    }
    if (!value.is_array()) {
        Fail("a list was expected");
    }
    // Collected apart and moved in at the end: the file's list replaces the default one instead of
    // adding to it, and a failing element leaves the target untouched. An empty list in the file
    // does replace the default.
    std::vector<Item> items;
    for (const auto& element : value) {
        if (element.is_null()) {
            continue; // a list element the program never writes as null
        }
        if constexpr (requires { Fields<Item>::Name; }) {
            items.push_back(ReadRecord<Item>(element));
        } else {
            Item item{};
            Read(element, item);
            items.push_back(std::move(item));
        }
    }
    target = std::move(items);
}

// As with lists, null keeps the default and an object replaces the whole map; entries are not
// merged with the defaults.
template <typename Item> void Read(const Json& value, OrderedMap<Item>& target) {
    if (value.is_null()) {
        return;
    }
    if (!value.is_object()) {
        Fail("an object was expected");
    }
    OrderedMap<Item> map;
    for (auto entry = value.begin(); entry != value.end(); ++entry) {
        // Reading a null text would leave the item empty and store an empty entry, so the key is
        // dropped instead. For other item types null goes to their own reader, which fails for a
        // number or a flag and clears an optional.
        if constexpr (std::is_same_v<Item, std::string>) {
            if (entry.value().is_null()) {
                continue;
            }
        }
        Item item{};
        Read(entry.value(), item);
        map[entry.key()] = std::move(item);
    }
    target = std::move(map);
}

// Starts from the defaults and goes through the keys present in the file, so missing keys keep
// their defaults. Settings written with fewer members therefore still load.
template <typename Record> Record ReadRecord(const Json& value) {
    if (!value.is_object()) {
        Fail("an object was expected");
    }
    Record record{};
    for (auto entry = value.begin(); entry != value.end(); ++entry) {
        const std::string& key = entry.key();
        // Compares the key with each table entry, case included, and stops at the first match: the
        // comma expression reads the member and then yields true, which ends the || fold. A key
        // that matches nothing is ignored without an error.
        std::apply(
            [&](const auto&... member) {
                ((key == member.Key ? (Read(entry.value(), record.*member.Pointer), true) : false) || ...);
            },
            Fields<Record>::List());
    }
    return record;
}

// A default RecentFolder with Path "M31" gives: RecentFolder { Path = "M31", Subfolders = false,
// Scanned = "0001-01-01T00:00:00", Frames = 0 }.
template <typename Record> std::string LineText(const Record& record) {
    Writer writer(Writer::Layout::Line);
    writer.Value(record, record);
    return writer.Take();
}

} // namespace

std::string SettingsJson::Write(const AppSettings& settings) {
    Writer writer(Writer::Layout::File);
    // The second argument only completes the overload's signature; fallbacks come from a
    // default-built AppSettings.
    writer.Value(settings, settings);
    return writer.Take();
}

// Gives none only for a document that is the JSON value null. Empty text is a parse error and
// throws, as does a document whose outermost value is a list or a plain value.
std::optional<AppSettings> SettingsJson::Read(std::string_view text) {
    Json document;
    try {
        // The last two arguments make the parser throw on errors and refuse comments.
        document = Json::parse(
            text,
            [](int depth, Json::parse_event_t event, Json&) {
                const bool opens =
                    event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
                // The depth passed for an opening bracket counts the containers already open, 0
                // for the outermost, so exactly MaxDepth levels are accepted. Throwing stops the
                // parse at once, whereas returning false would only discard that container and
                // read on.
                if (opens && depth >= MaxDepth) {
                    Fail("the settings nest too deeply");
                }
                return true;
            },
            true, false);
    } catch (const Json::parse_error& error) {
        // The library's own message quotes the text it read last: a damaged file must not put its content into a
        // message, so only the position is named.
        Fail(fmt::format("the settings file is not valid JSON (error at byte {})", error.byte));
    } catch (const Json::out_of_range&) {
        Fail("the settings file is not valid JSON (a number is out of range)"); // the only other parse failure
    }
    // Tested before ReadRecord, which would refuse null as not being an object.
    if (document.is_null()) {
        return std::nullopt;
    }
    return ReadRecord<AppSettings>(document);
}

// These overloads are what the records' ToString methods can call without seeing the templates,
// which stay private to this source.
std::string SettingsJson::Text(const AppSettings& settings) {
    return LineText(settings);
}

std::string SettingsJson::Text(const RecentFolder& folder) {
    return LineText(folder);
}

std::string SettingsJson::Text(const SavedFrame& frame) {
    return LineText(frame);
}

std::string SettingsJson::Text(const SavedTools& tools) {
    return LineText(tools);
}

std::string SettingsJson::Text(const ScreeningProfile& profile) {
    return LineText(profile);
}

} // namespace halvorn::app
