#pragma once
// Where the sharing service is and the key it expects. These belong to the deployment, not the
// program: they are read from deployment.json ({"base_url": ..., "upload_api_key": ...}) on each
// use, never compiled in and never logged.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vistrel::uploader {

struct Deployment {
    std::string base_url;        // the service's origin, without a trailing slash
    std::string upload_api_key;  // sent only in the "X-API-Key" header of uploads
};

// The places looked at, first match wins: the user's file in the XDG config home
// (com.vistrel.desktop/deployment.json), the copy beside the executable, the installed copy.
std::vector<std::filesystem::path> deployment_file_candidates();

// Reads the first candidate that exists; a file that is present but unreadable is a failure.
Result<Deployment> load_deployment(const std::vector<std::filesystem::path>& candidates);
Result<Deployment> load_deployment();

}  // namespace vistrel::uploader
