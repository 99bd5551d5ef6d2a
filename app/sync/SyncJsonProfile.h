#pragma once

// The machinery of the service bodies' JSON profile (SyncJsonContext.h describes it), shared by the files that
// list the records' members. Each record has a SyncFields specialisation listing its members in body order; the
// reader and the writer walk that list, so a record's key, order and kind are written down once.

#include "common/InvariantNumber.h"
#include "common/JsonText.h"
#include "common/ReaderErrors.h"
#include "sync/SyncJsonError.h"
#include "sync/WireValues.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace halvorn::app::syncjson {

using Json = nlohmann::ordered_json;

// A stored member: its key and where the record keeps it. NullAsZero marks a measurement that reads null as 0;
// LeftOutWhenNull a member whose key is not written at all while it holds null.
template <typename Record, typename Value> struct Stored {
    std::string_view Key;
    Value Record::*Pointer;
    bool NullAsZero = false;
    bool LeftOutWhenNull = false;
};

template <typename Value> constexpr bool IsOptional = false;
template <typename Value> constexpr bool IsOptional<std::optional<Value>> = true;

// A computed member: written under its key from the record's current state, never read.
template <typename Record, typename Value> struct Computed {
    std::string_view Key;
    Value (Record::*Getter)() const;
};

template <typename Record> struct SyncFields;


[[noreturn]] inline void Refuse(const std::string& path, std::string_view expected) {
    throw SyncJsonError(fmt::format("the value at {} is not {}", path, expected));
}

inline std::int64_t ReadInteger(const Json& value, const std::string& path, std::int64_t smallest,
                                std::int64_t largest, std::string_view expected) {
    // 5.0 and 1e3 are numbers with a fraction or an exponent, which the parser keeps as floating point.
    if (!value.is_number_integer()) {
        Refuse(path, expected);
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(largest)) {
            Refuse(path, expected);
        }
        return static_cast<std::int64_t>(number);
    }
    const auto number = value.get<std::int64_t>();
    if (number < smallest || number > largest) {
        Refuse(path, expected);
    }
    return number;
}

inline void ReadValue(const Json& value, const std::string& path, std::int64_t& target) {
    target = ReadInteger(value, path, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max(), "a 64-bit integer");
}

inline void ReadValue(const Json& value, const std::string& path, std::int32_t& target) {
    target = static_cast<std::int32_t>(ReadInteger(value, path, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
}

inline void ReadValue(const Json& value, const std::string& path, double& target) {
    if (value.is_number()) {
        target = value.get<double>();
        return;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "NaN") {
            target = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        if (text == "Infinity" || text == "-Infinity") {
            target = text.front() == '-' ? -std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::infinity();
            return;
        }
    }
    Refuse(path, "a number");
}

inline void ReadValue(const Json& value, const std::string& path, bool& target) {
    if (!value.is_boolean()) {
        Refuse(path, "true or false");
    }
    target = value.get<bool>();
}

inline void ReadValue(const Json& value, const std::string& path, WireText& target) {
    if (value.is_null()) {
        target.reset();
        return;
    }
    if (!value.is_string()) {
        Refuse(path, "a text");
    }
    target = value.get<std::string>();
}

// ISO 8601 extended form: YYYY-MM-DD, optionally followed by THH:MM[:SS[.fraction]] and a zone (Z or +HH:MM).
bool IsExtendedDateTime(std::string_view text);

inline void ReadValue(const Json& value, const std::string& path, WireDateTime& target) {
    if (!value.is_string() || !IsExtendedDateTime(value.get_ref<const std::string&>())) {
        Refuse(path, "a date and time");
    }
    target.Text = value.get<std::string>();
}

inline void ReadValue(const Json& value, const std::string& path, WireCounts& target) {
    if (!value.is_object()) {
        Refuse(path, "an object of counts");
    }
    target.clear();
    for (const auto& [key, item] : value.items()) {
        std::int64_t count = 0;
        ReadValue(item, path + "." + key, count);
        target.emplace_back(key, count);
    }
}

template <typename Record> void ReadRecord(const Json& value, const std::string& path, Record& target);
template <typename Item> void ReadValue(const Json& value, const std::string& path, std::optional<Item>& target);
template <typename Item> void ReadValue(const Json& value, const std::string& path, std::vector<Item>& target);

template <typename Record>
requires requires { SyncFields<Record>::List(); }
void ReadValue(const Json& value, const std::string& path, Record& target) {
    ReadRecord(value, path, target);
}

template <typename Item> void ReadValue(const Json& value, const std::string& path, std::optional<Item>& target) {
    if (value.is_null()) {
        target.reset();
        return;
    }
    Item item{};
    ReadValue(value, path, item);
    target = std::move(item);
}

template <typename Item> void ReadValue(const Json& value, const std::string& path, std::vector<Item>& target) {
    if (!value.is_array()) {
        Refuse(path, "a list");
    }
    std::vector<Item> items;
    items.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        Item item{};
        ReadValue(value[index], fmt::format("{}[{}]", path, index), item);
        items.push_back(std::move(item));
    }
    target = std::move(items);
}

template <typename Record, typename Value>
bool ReadMember(const Stored<Record, Value>& member, const std::string& key, const Json& value,
                const std::string& path, Record& target) {
    if (key != member.Key) {
        return false;
    }
    if constexpr (std::is_same_v<Value, double>) {
        if (member.NullAsZero) {
            // The service sends null for a measurement it does not know; a string is still refused.
            if (value.is_null()) {
                target.*member.Pointer = 0;
            } else if (value.is_number()) {
                target.*member.Pointer = value.get<double>();
            } else {
                Refuse(path, "a number or null");
            }
            return true;
        }
    }
    ReadValue(value, path, target.*member.Pointer);
    return true;
}

template <typename Record, typename Value>
bool ReadMember(const Computed<Record, Value>& member, const std::string& key, const Json&, const std::string&,
                Record&) {
    // A computed member is written for the reader's benefit and never taken back.
    return key == member.Key;
}

template <typename Record> void ReadRecord(const Json& value, const std::string& path, Record& target) {
    if (!value.is_object()) {
        Refuse(path, "an object");
    }
    Record record{};
    for (const auto& [key, item] : value.items()) {
        const std::string itemPath = path + "." + key;
        std::apply([&](const auto&... member) { (ReadMember(member, key, item, itemPath, record) || ...); },
                   SyncFields<Record>::List());
    }
    target = std::move(record);
}

// Writes compactly (the service's bodies) or indented as the settings files are (two blanks per level, one member
// per line, CR LF line ends, ": " after a key, "{}" and "[]" when empty).
class Writer {
public:
    enum class Layout { Compact, Indented };

    explicit Writer(Layout layout = Layout::Compact) : m_layout(layout) {}

    std::string Take() { return std::move(m_out); }

    void Value(std::int64_t number) { m_out += fmt::format("{}", number); }
    void Value(std::int32_t number) { m_out += fmt::format("{}", number); }
    void Value(bool flag) { m_out += flag ? "true" : "false"; }
    void Value(double number) {
        // The named literals are strings, as the reader takes them back.
        if (std::isfinite(number)) {
            m_out += FormatRoundTrip(number);
        } else {
            AppendJsonString(m_out, FormatRoundTrip(number));
        }
    }
    void Value(const std::string& text) { AppendJsonString(m_out, text); }
    void Value(const WireDateTime& time) { AppendJsonString(m_out, time.Text); }
    void Value(const WireCounts& counts) {
        Open('{');
        for (const auto& [key, count] : counts) {
            Key(key);
            Value(count);
        }
        Close('}');
    }

    template <typename Item> void Value(const std::optional<Item>& value) {
        if (value) {
            Value(*value);
        } else {
            m_out += "null";
        }
    }

    template <typename Item> void Value(const std::vector<Item>& items) {
        Open('[');
        for (const auto& item : items) {
            NextItem();
            Value(item);
        }
        Close(']');
    }

    template <typename Record>
    requires requires { SyncFields<Record>::List(); }
    void Value(const Record& record) {
        Open('{');
        std::apply([&](const auto&... member) { (Member(member, record), ...); }, SyncFields<Record>::List());
        Close('}');
    }

private:
    void Open(char bracket) {
        m_out += bracket;
        m_empty.push_back(true);
    }

    void Close(char bracket) {
        const bool empty = m_empty.back();
        m_empty.pop_back();
        if (!empty) {
            NewLine();
        }
        m_out += bracket;
    }

    void NextItem() {
        if (!m_empty.back()) {
            m_out += ',';
        }
        m_empty.back() = false;
        NewLine();
    }

    void NewLine() {
        if (m_layout == Layout::Indented) {
            m_out += "\r\n";
            m_out.append(2 * m_empty.size(), ' ');
        }
    }

    void Key(std::string_view key) {
        NextItem();
        AppendJsonString(m_out, key);
        m_out += m_layout == Layout::Indented ? ": " : ":";
    }

    template <typename Record, typename Item> void Member(const Stored<Record, Item>& member, const Record& record) {
        if constexpr (IsOptional<Item>) {
            if (member.LeftOutWhenNull && !(record.*member.Pointer)) {
                return;
            }
        }
        Key(member.Key);
        Value(record.*member.Pointer);
    }

    template <typename Record, typename Item> void Member(const Computed<Record, Item>& member, const Record& record) {
        Key(member.Key);
        Value((record.*member.Getter)());
    }

    Layout m_layout;
    std::string m_out;
    std::vector<bool> m_empty;
};

template <typename Record> std::optional<Record> ReadBody(std::string_view body) {
    Json value;
    try {
        value = ParseJsonText(body, "the body");
    } catch (const InvalidDataException& error) {
        throw SyncJsonError(error.what());
    }
    if (value.is_null()) {
        return std::nullopt;
    }
    // A body is one record or, for the lists that come whole (a geocoder's places), a JSON array of them.
    Record record{};
    ReadValue(value, "$", record);
    return record;
}

template <typename Record> std::string WriteBody(const Record& record, Writer::Layout layout = Writer::Layout::Compact) {
    Writer writer(layout);
    writer.Value(record);
    return writer.Take();
}

} // namespace halvorn::app::syncjson
