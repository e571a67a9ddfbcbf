/*
 * Reads a version answer using the field table declared beside VersionInfo.
 */
#include "updater/version_info.hpp"

namespace vistrel::updater {

Result<VersionInfo> read_version_info(std::string_view body) { return json::read_record(body, kVersionInfoFields); }

}  // namespace vistrel::updater
