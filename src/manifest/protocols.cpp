#include "manifest/protocols.hpp"

#include <fmt/format.h>

namespace vistrel::manifest {

std::string page_url(std::string_view relative_path) {
    return fmt::format("{}://{}/{}", kPageScheme, kPseudoHost, relative_path);
}

std::vector<std::string> protocol_sources(std::string_view scheme) {
    return {fmt::format("{}:", scheme), fmt::format("http://{}.{}", scheme, kPseudoHost)};
}

}  // namespace vistrel::manifest
