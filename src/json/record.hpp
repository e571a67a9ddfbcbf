#pragma once
// Records read and written through a field table: a record type declares its fields once, in
// declared order, and reads itself from JSON text or a parsed value under the rules of
// field_reader.hpp.
//
//   struct Answer { std::string version; std::optional<std::string> link; };
//   inline constexpr std::array kAnswerFields{
//       json::Field<Answer>{"version", &Answer::version},
//       json::Field<Answer>{"link", &Answer::link},
//   };
//   Result<Answer> answer = json::read_record(body, kAnswerFields);
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "json/field_reader.hpp"

namespace vistrel::json {

template <typename Record>
class Field {
public:
    constexpr Field(std::string_view key, std::string Record::*member, Presence presence = Presence::required)
        : rule_{key, FieldType::text, presence}, member_(member) {}
    constexpr Field(std::string_view key, bool Record::*member, Presence presence = Presence::required)
        : rule_{key, FieldType::boolean, presence}, member_(member) {}
    constexpr Field(std::string_view key, std::optional<std::string> Record::*member,
                    Presence presence = Presence::required)
        : rule_{key, FieldType::optional_text, presence}, member_(member) {}

    constexpr const FieldRule& rule() const { return rule_; }

    void store(Record& record, FieldValue&& value) const {
        std::visit([&](auto member) { store_value(record.*member, std::move(value)); }, member_);
    }

    nlohmann::ordered_json to_json(const Record& record) const {
        return std::visit([&](auto member) { return json_of(record.*member); }, member_);
    }

private:
    static nlohmann::ordered_json json_of(const std::string& text) { return text; }
    static nlohmann::ordered_json json_of(bool flag) { return flag; }
    static nlohmann::ordered_json json_of(const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    }

    FieldRule rule_;
    std::variant<std::string Record::*, bool Record::*, std::optional<std::string> Record::*> member_;
};

namespace detail {

template <typename Record, std::size_t N>
std::array<FieldRule, N> rules_of(const std::array<Field<Record>, N>& fields) {
    std::array<FieldRule, N> rules{};
    for (std::size_t i = 0; i < N; ++i) rules[i] = fields[i].rule();
    return rules;
}

template <typename Record, std::size_t N>
Result<Record> fill(Result<FieldValues>&& values, const std::array<Field<Record>, N>& fields, Record&& record) {
    if (!values) return fail(values.error());
    for (std::size_t i = 0; i < N; ++i)
        if (auto& value = (*values)[i]) fields[i].store(record, std::move(*value));
    return std::move(record);
}

}  // namespace detail

// Reads a record from JSON text. Fields not given keep their value in `initial`.
template <typename Record, std::size_t N>
Result<Record> read_record(std::string_view text, const std::array<Field<Record>, N>& fields,
                           Record initial = Record{}) {
    return detail::fill(read_fields(text, detail::rules_of(fields)), fields, std::move(initial));
}

// Reads a record from a parsed value (whose parse has already merged any repeated key).
template <typename Record, std::size_t N>
Result<Record> read_record_value(const nlohmann::json& value, const std::array<Field<Record>, N>& fields,
                                 Record initial = Record{}) {
    return detail::fill(read_value_fields(value, detail::rules_of(fields)), fields, std::move(initial));
}

// The record as a JSON object with its keys in declared order.
template <typename Record, std::size_t N>
nlohmann::ordered_json record_to_json(const Record& record, const std::array<Field<Record>, N>& fields) {
    auto object = nlohmann::ordered_json::object();
    for (const auto& field : fields) object[std::string(field.rule().key)] = field.to_json(record);
    return object;
}

}  // namespace vistrel::json
