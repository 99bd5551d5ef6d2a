#pragma once

#include <memory>
#include <string>
#include <typeinfo>

namespace halvorn {

struct NumberCulture;

// The settings record of a workflow step, whatever its type (crop, gradient, tool options), or none. It keeps the
// record as a shared constant value and its text form, which the step's freshness stamp contains: two options are
// equal when they hold the same type with the same text form. A change is a new StepOptions.
class StepOptions {
public:
    StepOptions() = default;

    // Any record with a ToString() text form.
    template <typename Record>
    static StepOptions Of(Record record) {
        std::string text = record.ToString();
        return Made(std::move(record), std::move(text));
    }

    // A record whose text form writes its numbers in the user's number format, as the stamp then holds them.
    template <typename Record>
    static StepOptions Of(Record record, const NumberCulture& culture) {
        std::string text = record.ToString(culture);
        return Made(std::move(record), std::move(text));
    }

    bool HasValue() const { return m_value != nullptr; }
    // The record's text form; empty for none.
    const std::string& Text() const { return m_text; }

    // The record when it is of that type, else null.
    template <typename Record>
    const Record* As() const {
        return m_value != nullptr && *m_type == typeid(Record) ? static_cast<const Record*>(m_value.get()) : nullptr;
    }

    bool operator==(const StepOptions& other) const;
    std::string ToString() const { return m_text; }

private:
    template <typename Record>
    static StepOptions Made(Record record, std::string text) {
        StepOptions options;
        options.m_text = std::move(text);
        options.m_type = &typeid(Record);
        options.m_value = std::make_shared<const Record>(std::move(record));
        return options;
    }

    std::shared_ptr<const void> m_value;
    const std::type_info* m_type = nullptr;
    std::string m_text;
};

} // namespace halvorn
