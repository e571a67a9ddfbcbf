#pragma once
// Runs tests/support/sharing_service.py for the life of the object and talks to its
// control endpoints: set answers per method and path, read back the recorded requests.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrel::testing {

struct ServiceAnswer {
    std::string method = "POST";
    std::string path;
    long status = 200;
    std::string body;
    std::string content_type = "application/json";
    double delay_seconds = 0;
    // or "close" (no answer at all), "truncate" (body cut short), "trickle" (one body byte per delay),
    // "endless" (the body over and over, chunked, until the client goes away)
    std::string action = "respond";
    // With "respond": the body repeated to this many bytes, made as it is sent (0: the body once).
    std::uint64_t size = 0;
};

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

struct RecordedPart {
    HeaderPairs headers;
    std::optional<std::string> name;
    std::optional<std::string> file_name;
    std::optional<std::string> content_type;
    std::string content;
};

struct RecordedRequest {
    std::string scheme;  // "https" or "http"
    std::string method;
    std::string path;
    std::string request_version;
    HeaderPairs headers;
    std::string body;
    std::vector<RecordedPart> parts;

    // Every value of a header, matched without regard to case.
    std::vector<std::string> header_values(std::string_view name) const;
    // The names of the headers sent, in lower case.
    std::set<std::string> header_names() const;
    // Scheme, method, path and version in one line: "https GET /api/version HTTP/1.1".
    std::string line() const { return scheme + " " + method + " " + path + " " + request_version; }
};

class SharingService {
public:
    SharingService();  // throws std::runtime_error when the service does not come up
    ~SharingService();
    SharingService(const SharingService&) = delete;
    SharingService& operator=(const SharingService&) = delete;

    std::string https_url() const;  // "https://127.0.0.1:<port>"
    std::string http_url() const;   // "http://127.0.0.1:<port>"
    const std::string& ca_file() const { return ca_file_; }

    void set_answer(const ServiceAnswer& answer);
    std::vector<RecordedRequest> requests() const;
    void reset();

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    int https_port_ = 0;
    int http_port_ = 0;
    std::string ca_file_;
};

}  // namespace vistrel::testing
