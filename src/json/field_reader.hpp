#pragma once
// The strict reader under every record the program reads from JSON: it checks a value against an
// ordered list of fields and hands back the value of each field. Records use it through record.hpp.
//
// Rules, for the JSON text and for an already parsed value alike:
// - The value is an object or an array; anything else fails.
// - Object form: keys are matched byte for byte (case and length exact). A recognised key must hold
//   its field's type and may occur once. Other keys are skipped with any value and may repeat.
// - Array form: the elements are the fields in declared order; more elements than fields fail.
// - A field that is not given: a defaulted field keeps the record's value; an optional text is
//   none when its key is left out of an object; anything else fails.
// - Text only: valid UTF-8, no byte-order mark, strict JSON syntax, whitespace limited to space, tab,
//   line feed and carriage return, nothing after the value but whitespace, no NUL byte anywhere.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace vistrel::json {

enum class FieldType {
    text,           // a JSON string
    boolean,        // true or false
    optional_text,  // a JSON string, or null for none
};

enum class Presence {
    required,   // must be given (an optional text may still be left out of the object form)
    defaulted,  // may be left out of either form; the record keeps its value
};

struct FieldRule {
    std::string_view key;
    FieldType type;
    Presence presence;
};

// What a field received: none (null), a boolean or a text, always of the field's type.
using FieldValue = std::variant<std::monostate, bool, std::string>;

// One entry per field, in declared order; empty when the field was not given and keeps its value.
using FieldValues = std::vector<std::optional<FieldValue>>;

// A failure's text is the reason, short and descriptive, e.g. "duplicate field `hotkey`".
Result<FieldValues> read_fields(std::string_view text, std::span<const FieldRule> fields);
Result<FieldValues> read_value_fields(const nlohmann::json& value, std::span<const FieldRule> fields);

// Moves a field value into a member of the matching type.
void store_value(std::string& member, FieldValue&& value);
void store_value(bool& member, FieldValue&& value);
void store_value(std::optional<std::string>& member, FieldValue&& value);

}  // namespace vistrel::json
