#pragma once
// Per-response style nonces: each placeholder of a served page gets its own fresh number.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/types.hpp"

namespace vistrel::pages {

// A fresh unsigned 64-bit number from the system's cryptographic random source.
Result<std::uint64_t> random_nonce();

// Replaces each nonce placeholder in `page` by the decimal text of a new random number and
// returns the numbers in order; fails (leaving `page` unspecified) when randomness is unavailable.
Result<std::vector<std::string>> fill_style_nonces(shell::Bytes& page);

}  // namespace vistrel::pages
