#pragma once
// The plain bytes of a table entry, unpacked anew for every request.
#include <string>

#include "common/result.hpp"
#include "pages/page_table.hpp"

namespace vistrel::pages {

Result<std::string> decompress_entry(const PageEntry& entry);

}  // namespace vistrel::pages
