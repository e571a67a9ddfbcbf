/*
 * Checks the page-embedding helpers: script hashing with normalised line ends, Brotli streams in
 * stored and compressed form, the fixture page table built from them, the reduced window icon, and
 * the HTML scanners that add style nonces and extract inline scripts. Streams are checked by
 * decoding them with the Brotli library and reading the window size from their first byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <brotli/decode.h>

#include "brotli_stream.hpp"
#include "html_elements.hpp"
#include "pages/fixture_page_table.hpp"
#include "script_hash.hpp"
#include "served_page_helpers.hpp"

namespace vistrel {
namespace {

using embed::Bytes;

// One byte more than expected is reserved, so a stream that decodes to a longer result still
// yields a size that differs from the expected data; a failed decode returns an empty vector.
std::vector<unsigned char> decoded(std::span<const unsigned char> stream, std::size_t capacity) {
    std::vector<unsigned char> out(capacity + 1);
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS)
        return {};
    out.resize(size);
    return out;
}

// The window size a stream declares in its first bits.
int window_bits(std::span<const unsigned char> stream) {
    // The window size is read from the low bits of the first byte: a clear bit 0 means 16,
    // otherwise bits 1 to 3 give n and the size is 17 + n. For example, a first byte of 0x0B has
    // bit 0 set and n = 5, giving 22.
    const unsigned first = stream[0];
    if ((first & 1) == 0) return 16;
    const unsigned three = (first >> 1) & 7;
    return three != 0 ? 17 + int(three) : -1;  // the short forms are not used here
}

TEST(ScriptHash, LineEndsAreNormalisedBeforeHashing) {
    struct Case {
        std::string text, same_as;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\nb"},  // a lone CR is a line end to the HTML parser too
        {"a\r\r\nb", "a\n\nb"},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto hash = embed::script_hash_source(c.text);
        ASSERT_TRUE(hash) << hash.error();
        EXPECT_EQ(*hash, testing::sha256_source_of(c.same_as));
    }
}

TEST(ScriptHash, ACrLfScriptFileHashesLikeItsLfText) {
    const auto table = pages::fixture_page_table();
    ASSERT_EQ(testing::fixture_file("windows/overlay.js"), "const a = 1;\r\nconst b = 2;\r\n");
    EXPECT_EQ(table.global_hashes.size(), 2u);
    // The second global hash is the overlay script's, computed over its LF form.
    EXPECT_EQ(table.global_hashes[1], testing::sha256_source_of("const a = 1;\nconst b = 2;\n"));
}

TEST(BrotliStream, StoredFormIsTheBytesWithMetaBlockHeaders) {
    struct Case {
        std::size_t size, overhead;
    } cases[] = {
        {0, 1},                      // stream header and the last, empty meta-block share a byte
        {1, 4},
        {65536, 4},                  // length fits four nibbles
        {65537, 5},
        {268238, 5},                 // the size of the application icon
        {(1u << 24) + 1, 8},         // two meta-blocks
    };
    for (const auto& c : cases) {
        Bytes plain(c.size);
        // The data is filled with a varying pattern, so a mismatch at any offset would show up in
        // the decoded comparison.
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
        const auto stream = embed::stored_stream(plain);
        EXPECT_EQ(stream.size(), c.size + c.overhead) << c.size;
        EXPECT_EQ(window_bits(stream), 22) << c.size;
        EXPECT_EQ(decoded(stream, c.size), plain) << c.size;
    }
}

TEST(BrotliStream, CompressedStreamsUseTheLargeWindowAndShrinkText) {
    const std::string text(20000, 'x');
    auto stream = embed::compress_stream({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    ASSERT_TRUE(stream);
    EXPECT_EQ(window_bits(*stream), 22);
    // 20000 identical bytes must compress to fewer than 2000.
    EXPECT_LT(stream->size(), text.size() / 10);
    // stream_holds confirms the stream decodes back to the original text.
    EXPECT_TRUE(embed::stream_holds(*stream, {reinterpret_cast<const unsigned char*>(text.data()), text.size()}));
}

TEST(PageTable, EveryEntryIsA22BitStreamOfItsFileAndTheIconIsStored) {
    const auto table = pages::fixture_page_table();
    ASSERT_EQ(table.entries.size(), 7u);
    for (const auto& entry : table.entries) {
        EXPECT_EQ(window_bits(entry.stored), 22) << entry.path;
        EXPECT_EQ(decoded(entry.stored, entry.plain_size).size(), entry.plain_size) << entry.path;
    }
    const auto* icon = table.find("/assets/icon.png");
    ASSERT_NE(icon, nullptr);
    const auto file = testing::fixture_file("assets/icon.png");
    // The icon is kept stored, not compressed: its bytes appear unchanged after three header bytes
    // and before one final byte.
    EXPECT_EQ(icon->stored.size(), file.size() + 4);
    EXPECT_EQ(std::string(icon->stored.begin() + 3, icon->stored.end() - 1), file);
    EXPECT_EQ(table.find("/windows"), nullptr);  // no folder entries
}

TEST(PageTable, WindowIconIsTheApplicationIconReduced) {
    // The fixture icon is 32×32: red, green / blue, transparent quarters.
    const auto icon = pages::fixture_page_table().window_icon;
    ASSERT_EQ(icon.size(), 16u * 16u * 4u);
    const auto pixel = [&](int x, int y) {
        // Pixels are row-major, four bytes each; (15, 7) starts at byte (7 × 16 + 15) × 4 = 508.
        const auto* p = &icon[(y * 16 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0, 255}));
    // (15, 7) lies in the top-right quarter, (7, 15) in the bottom-left and (15, 15) in the
    // bottom-right, which is fully transparent.
    EXPECT_EQ(pixel(15, 7), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(7, 15), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(15, 15), (std::vector<int>{0, 0, 0, 0}));
}

TEST(HtmlElements, StyleElementsGetThePlaceholderOnce) {
    const std::string nonce = " nonce=\"__HOST_STYLE_NONCE__\"";
    struct Case {
        std::string html, expected;
    } cases[] = {
        {"<style>a{}</style>", "<style" + nonce + ">a{}</style>"},
        {"<STYLE media=screen>a{}</STYLE >", "<STYLE" + nonce + " media=screen>a{}</STYLE >"},
        {"<style\nnonce='x'>a{}</style>", "<style\nnonce='x'>a{}</style>"},
        {"<!-- <style>a{}</style> -->", "<!-- <style>a{}</style> -->"},
        {"<!-- a > <style>a{}</style> -->", "<!-- a > <style>a{}</style> -->"},
        {"<script>var s = '<style>';</script>", "<script>var s = '<style>';</script>"},
        {"<div title=\"<style>\"></div>", "<div title=\"<style>\"></div>"},
        {"<stylesheet></stylesheet>", "<stylesheet></stylesheet>"},
        {"<style>a{}</style><style>b{}</style>", "<style" + nonce + ">a{}</style><style" + nonce + ">b{}</style>"},
    };
    for (const auto& c : cases) EXPECT_EQ(embed::add_style_nonces(c.html), c.expected) << c.html;
}

TEST(HtmlElements, InlineScriptsHaveContentAndNoSource) {
    struct Case {
        std::string html;
        std::vector<std::string> scripts;
    } cases[] = {
        {"<script src=\"a.js\">ignored</script><script>x()</script>", {"x()"}},
        {"<script></script><script src=a.js></script>", {}},
        {"<SCRIPT type=module>a</SCRIPT\n>", {"a"}},
        {"<script>'</scripts>'</script>", {"'</scripts>'"}},
        {"<!-- <script>no</script> --><script> </script>", {" "}},
        {"<style>x</style><script>y", {"y"}},  // unterminated: runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(embed::inline_scripts(c.html), c.scripts) << c.html;
}

}  // namespace
}  // namespace vistrel
