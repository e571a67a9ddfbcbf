/*
 * Reads one JSON record, given as text or as an already parsed value, into one optional value per
 * field of a rule list. `read_fields` checks the raw bytes and then drives the library's SAX
 * parser with `SaxRecordReader`, which follows the nesting depth and passes only values that sit
 * directly inside the top-level object or array to a `FieldCollector`. `read_value_fields` walks a
 * parsed value and feeds the same collector, so both sources share its type, duplicate and
 * missing-field rules. The collector's `finish_object` or `finish_array` runs once, at the end,
 * and produces the result that `store_value` then moves into record members.
 */
#include "json/field_reader.hpp"

#include <fmt/format.h>

#include "json/utf8.hpp"

namespace vistrel::json {

namespace {

// Coarse kind of a JSON value, used both for type checks and for the "found …" part of messages;
// `other` covers binary values and any library type `kind_of` does not map.
enum class Kind { null, boolean, number, string, object, array, other };

// Phrase with its article for "found {}" in messages; the return after the switch covers a value
// outside the enumerators.
std::string_view describe(Kind kind) {
    switch (kind) {
        case Kind::null: return "null";
        case Kind::boolean: return "a boolean";
        case Kind::number: return "a number";
        case Kind::string: return "a string";
        case Kind::object: return "an object";
        case Kind::array: return "an array";
        case Kind::other: return "an unsupported value";
    }
    return "an unsupported value";
}

// Phrase for "expected {}" in messages, matching what `FieldCollector::value` accepts for each
// type.
std::string_view describe(FieldType type) {
    switch (type) {
        case FieldType::text: return "a string";
        case FieldType::boolean: return "a boolean";
        case FieldType::optional_text: return "a string or null";
    }
    return "a string";
}

// For the input `42` this gives "invalid type: expected an object or an array, found a number".
std::string not_a_record(Kind kind) {
    return fmt::format("invalid type: expected an object or an array, found {}", describe(kind));
}

// A value met where a field's value may belong. Only booleans and strings carry their content.
struct Incoming {
    // Decides which branch of `FieldCollector::value` accepts the value, or that none does.
    Kind kind;
    // Set only for a boolean; every other kind leaves it false.
    bool flag = false;
    // Set only for a string; every other kind leaves it empty.
    std::string text;
};

// Gathers the fields of one record and applies the rules both sources share.
class FieldCollector {
public:
    // One slot per rule, so slot i always belongs to `fields_[i]`; an empty slot means the field
    // has not been given yet.
    explicit FieldCollector(std::span<const FieldRule> fields) : fields_(fields), values_(fields.size()) {}

    // Object form: the field a key names, or nothing for a foreign key.
    Result<std::optional<std::size_t>> key(std::string_view key) {
        // Linear scan for the first rule whose key is byte-equal; a key is a duplicate only once
        // its earlier occurrence has stored a value.
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].key != key) continue;
            if (values_[i]) return fail(fmt::format("duplicate field `{}`", key));
            return std::optional<std::size_t>(i);
        }
        // An empty index marks a foreign key, whose value the caller passes over.
        return std::optional<std::size_t>();
    }

    // Accepts only these type pairs, and null only for an optional text. A text field keyed
    // `version` that is given 3 fails with "invalid type for `version`: expected a string, found a
    // number". No branch accepts an object or an array, so a nested container always fails for a
    // known field.
    Result<void> value(std::size_t index, Incoming&& incoming) {
        const FieldRule& field = fields_[index];
        if (incoming.kind == Kind::string &&
            (field.type == FieldType::text || field.type == FieldType::optional_text)) {
            values_[index].emplace(std::in_place_type<std::string>, std::move(incoming.text));
        } else if (incoming.kind == Kind::boolean && field.type == FieldType::boolean) {
            values_[index].emplace(std::in_place_type<bool>, incoming.flag);
        } else if (incoming.kind == Kind::null && field.type == FieldType::optional_text) {
            values_[index].emplace(std::in_place_type<std::monostate>);
        } else {
            return fail(fmt::format("invalid type for `{}`: expected {}, found {}", field.key,
                                    describe(field.type), describe(incoming.kind)));
        }
        return {};
    }

    // In array form the element's position is the field's index, so with 3 rules a fourth element
    // (position 3) fails with "expected at most 3 elements" before its type is looked at.
    Result<void> element(std::size_t position, Incoming&& incoming) {
        if (position >= fields_.size())
            return fail(fmt::format("invalid length: expected at most {} elements", fields_.size()));
        return value(position, std::move(incoming));
    }

    // A defaulted field that was not given stays empty, so the record keeps its initial value. A
    // required optional text that was left out becomes none. Any other absent field fails, naming
    // the first one in declared order.
    Result<FieldValues> finish_object() {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (values_[i] || fields_[i].presence == Presence::defaulted) continue;
            if (fields_[i].type != FieldType::optional_text) return missing(i);
            values_[i].emplace(std::in_place_type<std::monostate>);
        }
        // Moves the slots out, so this or `finish_array` is meant to be called once.
        return std::move(values_);
    }

    // Only slots at and past `count` can be unset. A required optional text also fails here,
    // because only the object form lets it be left out. With rules [required text, defaulted
    // boolean], the array ["a"] succeeds and leaves slot 1 empty.
    Result<FieldValues> finish_array(std::size_t count) {
        for (std::size_t i = count; i < fields_.size(); ++i)
            if (fields_[i].presence != Presence::defaulted) return missing(i);
        return std::move(values_);
    }

private:
    Error missing(std::size_t index) const { return fail(fmt::format("missing field `{}`", fields_[index].key)); }

    std::span<const FieldRule> fields_;
    FieldValues values_;
};

// Event handler for the parser: reads the top-level object or array and skips nested foreign values.
class SaxRecordReader {
public:
    using json = nlohmann::json;

    // Each handler returns false to end the parse; `reason_` then holds the message.
    explicit SaxRecordReader(std::span<const FieldRule> fields) : collector_(fields) {}

    // Numbers and binary carry no content, because no field type accepts them.
    bool null() { return scalar({Kind::null}); }
    bool boolean(bool value) { return scalar({Kind::boolean, value}); }
    bool number_integer(json::number_integer_t) { return scalar({Kind::number}); }
    bool number_unsigned(json::number_unsigned_t) { return scalar({Kind::number}); }
    bool number_float(json::number_float_t, const json::string_t&) { return scalar({Kind::number}); }
    // Moves the parser's string buffer instead of copying it.
    bool string(json::string_t& value) { return scalar({Kind::string, false, std::move(value)}); }
    bool binary(json::binary_t&) { return scalar({Kind::other}); }

    // Containers only change the depth, and at depth 1 they are checked as values; see `open` and
    // `close`.
    bool start_object(std::size_t) { return open(Kind::object); }
    bool start_array(std::size_t) { return open(Kind::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Keys of nested objects (depth above 1) are ignored. Every top-level key replaces
    // `pending_field_`, and a foreign key clears it, so the value after it goes nowhere.
    bool key(json::string_t& key) {
        if (depth_ != 1) return true;
        auto field = collector_.key(key);
        if (!field) return stop(field.error());
        pending_field_ = *field;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        // The library's text reads "[json.exception.…] parse error at line 1, column 5: description".
        std::string_view text = error.what();
        if (const auto tag_end = text.find("] "); tag_end != std::string_view::npos) text.remove_prefix(tag_end + 2);
        if (!finished_) return stop(std::string(text));
        constexpr std::string_view kHead = "parse error ";
        const auto location_end = text.find(": ");
        if (!text.starts_with(kHead) || location_end == std::string_view::npos) return stop(std::string(text));
        return stop(fmt::format("trailing characters {}", text.substr(kHead.size(), location_end - kHead.size())));
    }

    // A non-empty `reason_` means some handler stopped the parse.
    Result<FieldValues> take_result() {
        if (!reason_.empty()) return fail(std::move(reason_));
        return std::move(values_);
    }

private:
    // At depth 0 the whole document is a scalar, so it fails. Above depth 1 the scalar lies inside
    // a nested value of a foreign key and is skipped.
    bool scalar(Incoming&& incoming) {
        if (depth_ == 0) return stop(not_a_record(incoming.kind));
        if (depth_ > 1) return true;
        return deliver(std::move(incoming));
    }

    // At depth 0 the container is the record itself and fixes its form. At depth 1 it is a value
    // and goes through the collector, so a nested container survives only under a foreign key.
    bool open(Kind kind) {
        if (depth_ == 0) {
            form_ = kind;
        } else if (depth_ == 1 && !deliver({kind})) {
            return false;
        }
        ++depth_;
        return true;
    }

    // Dropping back to depth 0 ends the record, and it is finished according to its form;
    // `elements_` gives the array length.
    bool close() {
        if (--depth_ > 0) return true;
        auto values = form_ == Kind::object ? collector_.finish_object() : collector_.finish_array(elements_);
        if (!values) return stop(values.error());
        values_ = std::move(*values);
        // From here on, a parse error refers to text that follows the record.
        finished_ = true;
        return true;
    }

    // A value directly inside the record: a field's value, a foreign key's value or an element.
    bool deliver(Incoming&& incoming) {
        Result<void> delivered;
        if (form_ == Kind::array) {
            // The position is taken before the count is advanced, so the first element goes to
            // field 0.
            delivered = collector_.element(elements_++, std::move(incoming));
        } else if (pending_field_) {
            delivered = collector_.value(*pending_field_, std::move(incoming));
        }
        return delivered ? true : stop(delivered.error());
    }

    bool stop(std::string reason) {
        reason_ = std::move(reason);
        return false;
    }

    FieldCollector collector_;
    // 0 outside the record, 1 directly inside it, more inside nested values.
    std::size_t depth_ = 0;
    // Meaningful only once the first container has opened.
    Kind form_ = Kind::object;
    // Index of the field named by the last top-level key, or empty after a foreign key.
    std::optional<std::size_t> pending_field_;
    // Number of top-level array elements seen so far.
    std::size_t elements_ = 0;
    FieldValues values_;
    // Set when the record closes, so later errors are reported as trailing characters.
    bool finished_ = false;
    // Empty unless a handler stopped the parse.
    std::string reason_;
};

// Binary and the library's discarded type fall to `other`.
Kind kind_of(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return Kind::null;
        case nlohmann::json::value_t::boolean: return Kind::boolean;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return Kind::number;
        case nlohmann::json::value_t::string: return Kind::string;
        case nlohmann::json::value_t::object: return Kind::object;
        case nlohmann::json::value_t::array: return Kind::array;
        default: return Kind::other;
    }
}

// Copies the content only for the two kinds a field can store.
Incoming incoming_of(const nlohmann::json& value) {
    const Kind kind = kind_of(value);
    if (kind == Kind::boolean) return {kind, value.get<bool>()};
    if (kind == Kind::string) return {kind, false, value.get<std::string>()};
    return {kind};
}

}  // namespace

// Three byte checks run before any parsing: UTF-8, byte-order mark, NUL. A mark and a NUL are both
// valid UTF-8, so "\xEF\xBB\xBF{}" passes the first check and fails at the second.
Result<FieldValues> read_fields(std::string_view text, std::span<const FieldRule> fields) {
    if (const auto bad = first_invalid_utf8(text)) return fail(fmt::format("invalid UTF-8 at offset {}", *bad));
    // The parser would skip a byte-order mark; the format has none.
    if (text.starts_with("\xEF\xBB\xBF")) return fail("unexpected byte-order mark at offset 0");
    // The parser takes a NUL byte for the end of its input, so whatever follows one would pass
    // unseen. JSON has no place for a raw NUL (inside a string it must be escaped).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return fail(fmt::format("unexpected NUL byte at offset {}", nul));
    // The reader holds both the result and the reason, so the value `sax_parse` returns is not
    // needed.
    SaxRecordReader reader(fields);
    // Strict mode makes any non-whitespace after the value a parse error, which `parse_error`
    // reports as trailing characters. With comments not ignored, a comment is a syntax error.
    nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
    return reader.take_result();
}

// The same rules, applied to a parsed value. A default `nlohmann::json` keeps object keys in
// sorted order, so when several fields fail, the one reported is decided by key order.
Result<FieldValues> read_value_fields(const nlohmann::json& value, std::span<const FieldRule> fields) {
    FieldCollector collector(fields);
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            auto field = collector.key(key);
            if (!field) return fail(field.error());
            // A foreign key: its value is skipped whatever its type.
            if (!*field) continue;
            if (auto stored = collector.value(**field, incoming_of(member)); !stored) return fail(stored.error());
        }
        return collector.finish_object();
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto stored = collector.element(i, incoming_of(value[i])); !stored) return fail(stored.error());
        // The array length plays the part of the SAX reader's element count.
        return collector.finish_array(value.size());
    }
    // Any scalar at the top gives the same message as in the text form.
    return fail(not_a_record(kind_of(value)));
}

// `std::get` throws unless a string is held; the collector stores only strings for text fields.
void store_value(std::string& member, FieldValue&& value) { member = std::get<std::string>(std::move(value)); }

// Booleans are stored only for boolean fields, so `std::get<bool>` matches.
void store_value(bool& member, FieldValue&& value) { member = std::get<bool>(value); }

// A monostate, from null or from a key left out of the object form, becomes none.
void store_value(std::optional<std::string>& member, FieldValue&& value) {
    if (auto* text = std::get_if<std::string>(&value)) {
        member = std::move(*text);
    } else {
        member.reset();
    }
}

}  // namespace vistrel::json
