/*
 * Looks up entries and per-page script hashes by binary search, which relies on both spans being
 * sorted by path.
 */
#include "pages/page_table.hpp"

#include <algorithm>

namespace vistrel::pages {

const PageEntry* PageTable::find(std::string_view path) const {
    auto it = std::ranges::lower_bound(entries, path, {}, &PageEntry::path);
    // An exact compare follows because lower_bound stops at the first path not ordered before the
    // one sought. The returned pointer points into the table's own span.
    return it != entries.end() && it->path == path ? &*it : nullptr;
}

std::span<const std::string_view> PageTable::hashes_for(std::string_view page_path) const {
    auto it = std::ranges::lower_bound(page_hashes, page_path, {}, &PageHashes::page_path);
    return it != page_hashes.end() && it->page_path == page_path ? it->hashes
                                                                 : std::span<const std::string_view>{};
}

}  // namespace vistrel::pages
