#pragma once
// The plain bytes of a table entry, unpacked anew for every request.
#include "common/result.hpp"
#include "pages/page_table.hpp"
#include "shell/types.hpp"

namespace vistrel::pages {

Result<shell::Bytes> decompress_entry(const PageEntry& entry);

}  // namespace vistrel::pages
