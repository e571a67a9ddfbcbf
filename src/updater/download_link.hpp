#pragma once
// Where the update is downloaded from.
#include <string>
#include <string_view>

#include "updater/version_info.hpp"

namespace vistrel::updater {

// The answer's download_url unchanged (even empty), else base_url + "/download".
std::string download_link(const VersionInfo& info, std::string_view base_url);

// True for an http or https address (scheme in any letter case, followed by "://"). The link
// comes from the network and goes to the desktop's default handler, which would also run
// other schemes (files, custom protocol handlers); only web pages are opened.
bool is_web_link(std::string_view link);

}  // namespace vistrel::updater
