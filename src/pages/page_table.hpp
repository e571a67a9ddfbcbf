#pragma once
// The page tree compiled into the program: every file stored as one Brotli stream, plus the
// script hashes that let the served content-security policy admit exactly the built scripts.
// Tables are generated at build time by tools/embed_pages (see vistrel_embed_pages in CMake).
#include <cstddef>
#include <span>
#include <string_view>

namespace vistrel::pages {

// Stands in every page's style elements; each served copy replaces it by a fresh nonce.
inline constexpr std::string_view kStyleNoncePlaceholder = "__HOST_STYLE_NONCE__";

// Side of the default window icon, a small rendition of "/assets/icon.png" (RGBA, rows top down).
inline constexpr std::size_t kWindowIconSide = 16;

struct PageEntry {
    std::string_view path;                // absolute in the tree: "/windows/overlay.html"
    std::span<const unsigned char> stored;  // one complete Brotli stream
    std::size_t plain_size;
};

struct PageHashes {
    std::string_view page_path;
    std::span<const std::string_view> hashes;  // "'sha256-<base64>'", one per inline script
};

struct PageTable {
    std::span<const PageEntry> entries;           // sorted by path
    std::span<const std::string_view> global_hashes;  // one per script file of the tree
    std::span<const PageHashes> page_hashes;      // sorted by page path
    std::span<const unsigned char> window_icon;   // kWindowIconSide² RGBA pixels, or empty

    const PageEntry* find(std::string_view path) const;
    // The page's own inline-script hashes (empty for a page without inline scripts).
    std::span<const std::string_view> hashes_for(std::string_view page_path) const;
};

}  // namespace vistrel::pages
