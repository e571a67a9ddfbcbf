#pragma once
// The probe's pages, served from memory under a policy like the product's.
#include <string>

#include "shell/types.hpp"

namespace vistrel::probe {

shell::PageResponse serve_probe_page(const std::string& path);

}  // namespace vistrel::probe
