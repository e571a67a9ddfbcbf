// Build-time tool: turns the page tree into a compiled-in page table.
//
//   embed_pages --root DIR --cpp OUT.cpp --hpp OUT.hpp --function NAME [--window-icon REL] -- REL...
//
// Every listed file (paths relative to DIR) becomes one entry. Pages get the style-nonce
// placeholder, script hashes are computed, and each stream is checked to decode to its file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "brotli_stream.hpp"
#include "html_elements.hpp"
#include "pages/page_table.hpp"
#include "script_hash.hpp"
#include "table_source.hpp"
#include "window_icon.hpp"

namespace fs = std::filesystem;
using namespace vistrel;
using namespace vistrel::embed;

namespace {

struct Options {
    fs::path root, cpp, hpp;
    std::string function;
    std::string window_icon;
    std::vector<std::string> files;
};

// Reads flag-value pairs up to "--"; the words after it are the files.
Result<Options> parse_options(int argc, char** argv) {
    Options options;
    std::map<std::string, std::string> named;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]) != "--"; i += 2) {
        if (i + 1 >= argc) return fail(fmt::format("{} needs a value", argv[i]));
        // A repeated flag keeps its last value; unknown flags are stored and ignored.
        named[argv[i]] = argv[i + 1];
    }
    // Without "--", `i` ends at `argc` and `min` keeps the start at `argc`, giving no files.
    options.files.assign(argv + std::min(i + 1, argc), argv + argc);
    // `operator[]` yields an empty value for a missing flag, which the check below catches; an
    // absent window icon simply stays empty.
    options.root = named["--root"];
    options.cpp = named["--cpp"];
    options.hpp = named["--hpp"];
    options.function = named["--function"];
    options.window_icon = named["--window-icon"];
    if (options.root.empty() || options.cpp.empty() || options.hpp.empty() || options.function.empty())
        return fail("usage: embed_pages --root DIR --cpp OUT --hpp OUT --function NAME [--window-icon REL] -- FILES");
    return options;
}

Result<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(fmt::format("cannot read {}", path.string()));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so a fresh build directory works.
Result<void> write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return fail(fmt::format("cannot write {}", path.string()));
    return {};
}

// The view borrows the string's storage and is valid only while that string lives.
std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// PNG data is compressed already; it is stored as it is.
bool stored_as_is(const std::string& path) { return path.ends_with(".png"); }

// A .js file adds one global hash. An HTML page adds a page entry only when it has at least one
// inline script.
Result<void> add_hashes(const std::string& path, const std::string& text, TableContents& table) {
    if (path.ends_with(".js")) {
        auto hash = script_hash_source(text);
        if (!hash) return fail(hash.error());
        table.global_hashes.push_back(std::move(*hash));
    } else if (path.ends_with(".html")) {
        PageScripts page{path, {}};
        for (const auto& script : inline_scripts(text)) {
            auto hash = script_hash_source(script);
            if (!hash) return fail(hash.error());
            page.hashes.push_back(std::move(*hash));
        }
        if (!page.hashes.empty()) table.pages.push_back(std::move(page));
    }
    return {};
}

// The table records the original size next to whichever stream was chosen, and no entry is made
// for a stream that fails the decode check.
Result<EmbeddedFile> embed(const std::string& path, const std::string& text) {
    const auto plain = bytes_of(text);
    Bytes stored;
    if (stored_as_is(path)) {
        stored = stored_stream(plain);
    } else {
        auto compressed = compress_stream(plain);
        if (!compressed) return fail(compressed.error());
        stored = std::move(*compressed);
    }
    if (!stream_holds(stored, plain)) return fail(fmt::format("{}: stream does not decode to the file", path));
    return EmbeddedFile{path, std::move(stored), text.size()};
}

Result<TableContents> build_table(const Options& options) {
    TableContents table;
    for (const auto& relative : options.files) {
        auto text = read_file(options.root / relative);
        if (!text) return fail(text.error());
        // Table paths begin with "/" and use forward slashes whatever the platform.
        const auto path = "/" + fs::path(relative).generic_string();
        // Nonces are added before hashing and embedding, so the stored page is the changed text;
        // only style tags change, so inline script hashes are unaffected.
        if (path.ends_with(".html")) *text = add_style_nonces(*text);
        if (auto hashed = add_hashes(path, *text, table); !hashed) return fail(hashed.error());
        // The icon is matched against the relative path exactly as it was given on the command
        // line.
        if (relative == options.window_icon) {
            auto icon = reduced_icon(bytes_of(*text), pages::kWindowIconSide);
            if (!icon) return fail(fmt::format("{}: {}", path, icon.error()));
            table.window_icon = std::move(*icon);
        }
        auto entry = embed(path, *text);
        if (!entry) return fail(entry.error());
        table.files.push_back(std::move(*entry));
    }
    // Entries are sorted by path after the build; the file order decides only the order of the
    // global hashes.
    std::ranges::sort(table.files, {}, &EmbeddedFile::path);
    std::ranges::sort(table.pages, {}, &PageScripts::page_path);
    return table;
}

Result<void> run(int argc, char** argv) {
    auto options = parse_options(argc, argv);
    if (!options) return fail(options.error());
    std::ranges::sort(options->files);  // global hashes in path order
    auto table = build_table(*options);
    if (!table) return fail(table.error());
    // The header is written first; if that fails, the source file is not written.
    if (auto written = write_file(options->hpp, table_header(options->function)); !written) return written;
    return write_file(options->cpp, table_source(*table, options->function, options->hpp.filename().string()));
}

}  // namespace

int main(int argc, char** argv) {
    // Any failure prints one message to stderr and exits with status 1.
    if (auto done = run(argc, argv); !done) {
        std::fprintf(stderr, "embed_pages: %s\n", done.error().c_str());
        return 1;
    }
    return 0;
}
