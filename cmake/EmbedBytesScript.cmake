# Script mode of vistrel_embed_bytes: writes <FOLDER>/<NAME>.hpp and .cpp holding INPUT's bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")

file(WRITE ${FOLDER}/${NAME}.hpp
"#pragma once
// Generated from ${INPUT}.
#include <cstdint>
#include <span>

namespace ${NAMESPACE} {
extern const std::span<const std::uint8_t> ${SYMBOL};
}
")
file(WRITE ${FOLDER}/${NAME}.cpp
"#include \"${NAME}.hpp\"

namespace ${NAMESPACE} {
namespace {
constexpr std::uint8_t kBytes[${size}] = {
    ${bytes}
};
}  // namespace
const std::span<const std::uint8_t> ${SYMBOL}{kBytes, ${size}};
}  // namespace ${NAMESPACE}
")
