#pragma once
// The content-security policy every page is served under. It names no script-src and no
// style-src: the page protocol adds both per response, with the page's hashes and nonces.
#include "pages/content_security_policy.hpp"

namespace vistrel::manifest {

// default-src 'self' 'unsafe-inline' 'unsafe-eval';
// img-src 'self' data: vistrel-asset: http://vistrel-asset.localhost;
// connect-src vistrel-ipc: http://vistrel-ipc.localhost
pages::ContentSecurityPolicy configured_policy();

}  // namespace vistrel::manifest
