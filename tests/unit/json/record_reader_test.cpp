/*
 * Checks json::read_record, which reads text, and json::read_record_value, which reads an already
 * parsed nlohmann::json. Both fill a struct from a table of json::Field entries. A record may come
 * as an object keyed by field name or as an array in table order. kValueCases run through both
 * readers to show that they agree. kTextCases run only on text, because repeated keys, syntax
 * errors, bad encoding and NUL bytes exist only before parsing. Fields marked Presence::defaulted
 * keep the initial record's value when absent, and record_to_json writes a record back in table
 * order.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "json/record.hpp"

namespace json = vistrel::json;

namespace {

// Shaped like a service answer: one required text, one optional text, exact array length.
struct Answer {
    std::string version;
    // An optional field accepts null or a missing key and reads as empty; it refuses any other
    // non-string type.
    std::optional<std::string> link;
    bool operator==(const Answer&) const = default;
};

// The table order is the array element order and the key order of record_to_json. In array form,
// every field that is not defaulted needs an element, even an optional one: ["1"] fails with
// missing field `link`.
inline constexpr std::array kAnswerFields{
    json::Field<Answer>{"version", &Answer::version},
    json::Field<Answer>{"link", &Answer::link},
};

// Lets gtest print an Answer in failure messages.
void PrintTo(const Answer& answer, std::ostream* out) {
    *out << "{version=" << answer.version << ", link=" << answer.link.value_or("<none>") << "}";
}

struct ReaderCase {
    const char* name;
    std::string text;
    std::optional<Answer> expected;  // empty: the read fails
    std::string reason = {};         // when it fails: the reason, or its start when it ends in "…"
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

Answer answer(std::string version, std::optional<std::string> link = std::nullopt) {
    return Answer{std::move(version), std::move(link)};
}

// A failing case is checked by its exact message, or only by the prefix before a trailing "…".
void expect_outcome(const vistrel::Result<Answer>& read, const ReaderCase& c) {
    if (c.expected) {
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, *c.expected);
        return;
    }
    ASSERT_FALSE(read.ok()) << "read as " << ::testing::PrintToString(*read);
    if (c.reason.ends_with("…")) {
        // "…" is several bytes in UTF-8, so its length is measured instead of assuming one
        // character.
        EXPECT_TRUE(read.error().starts_with(c.reason.substr(0, c.reason.size() - std::string("…").size())))
            << read.error();
    } else {
        EXPECT_EQ(read.error(), c.reason);
    }
}

// 100 000 nested arrays under a key the table lacks: that foreign value must still be skipped and
// the record read.
const std::string kDeep = std::string(100'000, '[') + std::string(100'000, ']');

// Well-formed values without repeated keys: read alike from text and from a parsed value.
const ReaderCase kValueCases[] = {
    // Object form.
    {"RequiredOnly", R"({"version":"1.3.0"})", answer("1.3.0")},
    {"OptionalNull", R"({"version":"1.3.0","link":null})", answer("1.3.0")},
    {"OptionalText", R"({"link":"https://x/d","version":"2"})", answer("2", "https://x/d")},
    {"MissingRequired", R"({"link":"x"})", std::nullopt, "missing field `version`"},
    {"RequiredNull", R"({"version":null})", std::nullopt, "invalid type for `version`: expected a string, found null"},
    {"NumberForText", R"({"version":1})", std::nullopt,
     "invalid type for `version`: expected a string, found a number"},
    {"BooleanForOptional", R"({"version":"1","link":false})", std::nullopt,
     "invalid type for `link`: expected a string or null, found a boolean"},
    {"ObjectForText", R"({"version":{"a":1}})", std::nullopt,
     "invalid type for `version`: expected a string, found an object"},
    {"KeyCaseDiffers", R"({"Version":"1"})", std::nullopt, "missing field `version`"},
    {"KeyWithTrailingSpace", R"({"version ":"1","version":"2"})", answer("2")},
    {"EscapedKeyMatches", R"({"vers\u0069on":"\u00e7\n"})", answer("\xC3\xA7\n")},
    {"ForeignNested", R"({"x":{"version":[1,{"version":2}]},"version":"1","y":[null,true,-0.5e3]})", answer("1")},
    {"ForeignDeeplyNested", "{\"x\":" + kDeep + ",\"version\":\"1\"}", answer("1")},
    // Array form.
    {"ArrayExact", R"(["1","l"])", answer("1", "l")},
    {"ArrayOptionalNull", R"(["1",null])", answer("1")},
    {"ArrayShort", R"(["1"])", std::nullopt, "missing field `link`"},
    {"ArrayEmpty", "[]", std::nullopt, "missing field `version`"},
    {"ArrayLong", R"(["1",null,null])", std::nullopt, "invalid length: expected at most 2 elements"},
    {"ArrayLongWithNested", R"(["1",null,[]])", std::nullopt, "invalid length: expected at most 2 elements"},
    {"ArrayWrongType", R"([true,null])", std::nullopt,
     "invalid type for `version`: expected a string, found a boolean"},
    {"ArrayNestedElement", R"([["1"],null])", std::nullopt,
     "invalid type for `version`: expected a string, found an array"},
    // Top level.
    {"TopString", R"("1.3.0")", std::nullopt, "invalid type: expected an object or an array, found a string"},
    {"TopNull", "null", std::nullopt, "invalid type: expected an object or an array, found null"},
    {"TopNumber", "12", std::nullopt, "invalid type: expected an object or an array, found a number"},
    {"TopBoolean", "true", std::nullopt, "invalid type: expected an object or an array, found a boolean"},
    {"SurroundingWhitespace", " \t\r\n{\"version\":\"1\"} \t\r\n", answer("1")},
};

// Rules only text can break: repeated keys, syntax, encoding.
const ReaderCase kTextCases[] = {
    {"RepeatedKeyEqualValues", R"({"version":"1","version":"1"})", std::nullopt, "duplicate field `version`"},
    {"RepeatedOptionalNull", R"({"version":"1","link":null,"link":null})", std::nullopt, "duplicate field `link`"},
    {"ForeignKeyRepeated", R"({"x":[1],"version":"1","x":{"x":2}})", answer("1")},
    {"TrailingText", R"({"version":"1"} x)", std::nullopt, "trailing characters at line 1, column 17"},
    {"SecondValue", "{\"version\":\"1\"}\n\n {}", std::nullopt, "trailing characters at line 3, column 2"},
    {"Empty", "", std::nullopt, "parse error at line 1, column 1…"},
    {"OnlyWhitespace", " \n ", std::nullopt, "parse error…"},
    {"ByteOrderMark", "\xEF\xBB\xBF{\"version\":\"1\"}", std::nullopt, "unexpected byte-order mark at offset 0"},
    {"FormFeedIsNotWhitespace", "\f{\"version\":\"1\"}", std::nullopt, "parse error…"},
    {"NoBreakSpaceIsNotWhitespace", "\xC2\xA0{\"version\":\"1\"}", std::nullopt, "parse error…"},
    {"NotUtf8InString", "{\"version\":\"\xE7\"}", std::nullopt, "invalid UTF-8 at offset 12"},
    {"NotUtf8InForeignKey", "{\"\xFF\":1,\"version\":\"1\"}", std::nullopt, "invalid UTF-8 at offset 2"},
    {"TrailingCommaInObject", R"({"version":"1",})", std::nullopt, "parse error…"},
    {"TrailingCommaInArray", R"(["1",null,])", std::nullopt, "parse error…"},
    {"SingleQuotes", R"({'version':'1'})", std::nullopt, "parse error…"},
    {"Comment", "/* c */{\"version\":\"1\"}", std::nullopt, "parse error…"},
    {"RawControlInString", "{\"version\":\"a\tb\"}", std::nullopt, "parse error…"},
    {"LoneSurrogateEscape", R"({"version":"\ud800"})", std::nullopt, "parse error…"},
    {"BadSyntaxInForeignValue", R"({"x":[1,2,],"version":"1"})", std::nullopt, "parse error…"},
    // The parser ends its input at a NUL byte: what follows one must still be refused.
    {"NulAfterValue", std::string("{\"version\":\"1\"}\0", 16), std::nullopt, "unexpected NUL byte at offset 15"},
    {"NulThenText", std::string("{\"version\":\"1\"} \0{}x", 20), std::nullopt,
     "unexpected NUL byte at offset 16"},
    {"NulInString", std::string("{\"version\":\"1\0\"}", 16), std::nullopt, "unexpected NUL byte at offset 13"},
    {"EscapedNulInString", R"({"version":"1\u0000"})", answer(std::string("1\0", 2))},
};

// Names each instantiated case after its name field.
auto case_name = [](const auto& info) { return std::string(info.param.name); };

class ReadFromText : public ::testing::TestWithParam<ReaderCase> {};
class ReadFromValue : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadFromText, FollowsTheRecordRules) {
    expect_outcome(json::read_record(GetParam().text, kAnswerFields), GetParam());
}

TEST_P(ReadFromValue, FollowsTheRecordRules) {
    // nlohmann::json::parse throws on malformed text, so only the well-formed value cases come
    // through here.
    expect_outcome(json::read_record_value(nlohmann::json::parse(GetParam().text), kAnswerFields), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Values, ReadFromText, ::testing::ValuesIn(kValueCases), case_name);
// The text-only cases run just against the text reader.
INSTANTIATE_TEST_SUITE_P(TextOnly, ReadFromText, ::testing::ValuesIn(kTextCases), case_name);
INSTANTIATE_TEST_SUITE_P(Values, ReadFromValue, ::testing::ValuesIn(kValueCases), case_name);

// Shaped like a settings record: every field may be left out and keeps the record's value.
struct Prefs {
    // The type's own defaults differ from the initial record used below, so a kept value can be
    // told apart from a default one.
    std::string name = "anon";
    bool on = true;
    bool operator==(const Prefs&) const = default;
};

// Both fields are defaulted, so {} and [] are complete records.
inline constexpr std::array kPrefsFields{
    json::Field<Prefs>{"name", &Prefs::name, json::Presence::defaulted},
    json::Field<Prefs>{"on", &Prefs::on, json::Presence::defaulted},
};

TEST(DefaultedFields, KeepTheInitialRecordWhereNotGiven) {
    // The initial record is passed to the reader; fields the text leaves out keep these values.
    const Prefs initial{"kept", false};
    const struct {
        const char* text;
        Prefs expected;
    } cases[] = {
        {"{}", initial},
        {"[]", initial},
        {R"({"on":true})", {"kept", true}},
        {R"(["new"])", {"new", false}},
        {R"(["new",true])", {"new", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = json::read_record(c.text, kPrefsFields, initial);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c.expected);
        auto from_value = json::read_record_value(nlohmann::json::parse(c.text), kPrefsFields, initial);
        ASSERT_TRUE(from_value.ok()) << from_value.error();
        EXPECT_EQ(*from_value, c.expected);
    }
}

TEST(DefaultedFields, StillRefuseWrongTypesAndRepeats) {
    // The cases are a string for a bool, null for a non-optional bool, a number, a repeated key,
    // and three elements for two fields.
    for (const char* text : {R"({"on":"true"})", R"({"on":null})", R"({"on":1})", R"({"on":true,"on":true})",
                             R"(["a",true,false])"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::read_record(text, kPrefsFields).ok());
    }
}

TEST(RecordToJson, WritesKeysInDeclaredOrderWithNullForNone) {
    // None is written as an explicit null, and keys follow the table order rather than
    // alphabetical order.
    EXPECT_EQ(json::record_to_json(answer("1.2.0"), kAnswerFields).dump(), R"({"version":"1.2.0","link":null})");
    EXPECT_EQ(json::record_to_json(Prefs{"z", false}, kPrefsFields).dump(), R"({"name":"z","on":false})");
}

}  // namespace
