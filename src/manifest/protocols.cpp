/*
 * Builds the two policy source forms of one protocol scheme, using the shared pseudo-host.
 */
#include "manifest/protocols.hpp"

#include <fmt/format.h>

namespace vistrel::manifest {

std::vector<std::string> protocol_sources(std::string_view scheme) {
    return {fmt::format("{}:", scheme), fmt::format("http://{}.{}", scheme, kPseudoHost)};
}

}  // namespace vistrel::manifest
