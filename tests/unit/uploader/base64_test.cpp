#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "uploader/base64.hpp"
#include "uploader/image_data_url.hpp"

using vistrel::uploader::decode_base64;
using vistrel::uploader::decode_image_data_url;

namespace {

struct DecodeCase {
    std::string label;
    std::string input;
    std::string bytes;  // expected when error is empty
    std::string error;
};

// gtest names cases by their label, spelled with letters, digits and underscores only.
template <typename Case>
std::string label_as_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char c : info.param.label) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.label; }

class Base64Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decoding, GivesBytesOrTheExactText) {
    const auto& c = GetParam();
    const auto decoded = decode_base64(c.input);
    if (c.error.empty()) {
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(as_text(*decoded), c.bytes);
    } else {
        ASSERT_FALSE(decoded.ok()) << "decoded " << as_text(*decoded).size() << " bytes";
        EXPECT_EQ(decoded.error(), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decoding,
    ::testing::Values(
        DecodeCase{"empty", "", "", ""},
        DecodeCase{"one byte", "Zg==", "f", ""},
        DecodeCase{"two bytes", "Zm8=", "fo", ""},
        DecodeCase{"three bytes", "Zm9v", "foo", ""},
        DecodeCase{"four bytes", "Zm9vYg==", "foob", ""},
        DecodeCase{"five bytes", "Zm9vYmE=", "fooba", ""},
        DecodeCase{"six bytes", "Zm9vYmFy", "foobar", ""},
        DecodeCase{"plus and slash", "+/+/", "\xFB\xFF\xBF", ""},
        DecodeCase{"png signature", "iVBORw0KGgo=", "\x89PNG\r\n\x1A\n", ""},
        DecodeCase{"zero bytes decode", "AAA=", std::string(2, '\0'), ""},
        DecodeCase{"comma", "Zm9v,Zm9v", "", "Invalid symbol 44, offset 4."},
        DecodeCase{"space", "Zm 9v", "", "Invalid symbol 32, offset 2."},
        DecodeCase{"trailing line feed", "Zm9v\n", "", "Invalid symbol 10, offset 4."},
        DecodeCase{"url-safe minus", "Zm-v", "", "Invalid symbol 45, offset 2."},
        DecodeCase{"url-safe underscore in last group", "Zm9vY_==", "", "Invalid symbol 95, offset 5."},
        DecodeCase{"non-ascii byte", "Zm9v\xC3\xA9", "", "Invalid symbol 195, offset 4."},
        DecodeCase{"pad followed by a symbol", "Zg=a", "", "Invalid symbol 61, offset 2."},
        DecodeCase{"pad followed by a bad byte", "Zg=\n", "", "Invalid symbol 61, offset 2."},
        DecodeCase{"pad in second place", "Z===", "", "Invalid symbol 61, offset 1."},
        DecodeCase{"pad in first place", "Zm9v====", "", "Invalid symbol 61, offset 4."},
        DecodeCase{"pad inside an earlier group", "Zg==Zg==", "", "Invalid symbol 61, offset 2."},
        DecodeCase{"three pads across groups", "Zg===", "", "Invalid symbol 61, offset 2."},
        DecodeCase{"lone last symbol", "Zm9vY", "", "Invalid input length: 5"},
        DecodeCase{"lone symbol", "Z", "", "Invalid input length: 1"},
        DecodeCase{"trailing bits after one byte", "Zh==", "", "Invalid last symbol 104, offset 1."},
        DecodeCase{"trailing bits after two bytes", "Zm9=", "", "Invalid last symbol 57, offset 2."},
        DecodeCase{"trailing bits in a later group", "Zm9vYh==", "", "Invalid last symbol 104, offset 5."},
        DecodeCase{"padding missing", "Zm9vYg", "", "Invalid padding"},
        DecodeCase{"padding missing after two bytes", "Zm8", "", "Invalid padding"},
        DecodeCase{"padding too short", "Zg=", "", "Invalid padding"},
        DecodeCase{"missing padding checked before trailing bits", "Zh", "", "Invalid padding"}),
    label_as_name<DecodeCase>);

TEST(Base64Decoding, LineBreaksEvery76CharactersAreRefusedAtTheFirstBreak) {
    const std::string line(76, 'A');
    for (const std::string& line_end : {std::string("\n"), std::string("\r\n")}) {
        const std::string payload = line + line_end + line + line_end + "AAAA";
        const auto decoded = decode_base64(payload);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), "Invalid symbol " + std::to_string(line_end.front()) + ", offset 76.");
    }
}

TEST(Base64Decoding, EveryByteValueSurvives) {
    // All 256 byte values, as a canvas's PNG would carry them: 00 01 02 ... FF.
    const std::string encoded =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xN"
        "Tk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqb"
        "nJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp"
        "6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
    const auto decoded = decode_base64(encoded);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_EQ(decoded->size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ((*decoded)[i], i) << "at " << i;
}

struct DataUrlCase {
    std::string label;
    std::string data_url;
    std::string bytes;
    std::string error;
};

void PrintTo(const DataUrlCase& c, std::ostream* out) { *out << c.label; }

class ImageDataUrl : public ::testing::TestWithParam<DataUrlCase> {};

TEST_P(ImageDataUrl, PayloadIsEverythingAfterTheFirstComma) {
    const auto& c = GetParam();
    const auto decoded = decode_image_data_url(c.data_url);
    if (c.error.empty()) {
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(as_text(*decoded), c.bytes);
    } else {
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDataUrl,
    ::testing::Values(DataUrlCase{"png", "data:image/png;base64,iVBORw0KGgo=", "\x89PNG\r\n\x1A\n", ""},
                      DataUrlCase{"empty region", "data:,", "", ""},
                      DataUrlCase{"head not examined", "no data url at all,Zm9v", "foo", ""},
                      DataUrlCase{"only a comma", ",", "", ""},
                      DataUrlCase{"second comma at its payload offset", "data:image/png;base64,Zm9v,Zm9v", "",
                                  "Invalid symbol 44, offset 4."},
                      DataUrlCase{"no comma", "data:image/png;base64", "", "dataUrl inválido"},
                      DataUrlCase{"empty text", "", "", "dataUrl inválido"}),
    label_as_name<DataUrlCase>);

}  // namespace
