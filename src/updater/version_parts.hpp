#pragma once
// Comparing the service's version text with the running one, leniently: whatever parts
// are numbers count, anything else is passed over.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vistrel::updater {

// The dot-separated pieces that are unsigned 32-bit decimal numbers (ASCII digits, one
// optional leading "+"), in order; every other piece is skipped. "1.3.0-beta" gives 1, 3.
std::vector<std::uint32_t> parse_version(std::string_view text);

// Compares the first three parts as numbers, a missing part counting as 0; later parts are
// never looked at.
bool is_newer_version(std::string_view candidate, std::string_view running);

}  // namespace vistrel::updater
