/*
 * Builds the three directives anew on each call; img-src lists 'self' and data: ahead of the asset
 * protocol's sources, and connect-src holds only the command protocol's.
 */
#include "manifest/configured_policy.hpp"

#include "manifest/protocols.hpp"

namespace vistrel::manifest {

pages::ContentSecurityPolicy configured_policy() {
    std::vector<std::string> images{"'self'", "data:"};
    for (auto& source : protocol_sources(kAssetScheme)) images.push_back(std::move(source));
    return {
        {"default-src", {"'self'", "'unsafe-inline'", "'unsafe-eval'"}},
        {"img-src", std::move(images)},
        {"connect-src", protocol_sources(kCommandScheme)},
    };
}

}  // namespace vistrel::manifest
