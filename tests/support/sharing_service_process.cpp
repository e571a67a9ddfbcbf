/*
 * Starts the sharing service script under the configured Python interpreter with pipes on its
 * standard input and output. It then waits for one JSON line that names the service's HTTPS port,
 * HTTP port and CA file, and on destruction it stops the child with SIGTERM. Control calls go over
 * plain HTTP with libcurl to paths under /_control/: set_answer posts an answer description, reset
 * posts an empty object, and requests() decodes the recorded requests, turning hex bodies back
 * into bytes. Header lookups on a recorded request ignore case.
 */
#include "support/sharing_service_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <strings.h>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace vistrel::testing {
namespace {

// Reads one byte at a time so nothing past the newline is taken from the pipe. End of input or a
// read error before a newline throws, and the message carries what was read so far.
std::string read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return line;
        line.push_back(c);
    }
    throw std::runtime_error("sharing service ended before it was ready: " + line);
}

// Takes two hex digits per byte, so "4142" gives "AB". A trailing odd digit is dropped, and a pair
// that does not start with a hex digit makes std::stoi throw.
std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Each entry must be a two-element array [name, value]; at() throws on a shorter entry, and get
// throws on a non-string.
HeaderPairs header_pairs(const nlohmann::json& list) {
    HeaderPairs headers;
    for (const auto& pair : list) headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    return headers;
}

// JSON null becomes nullopt; any other value that is not a string makes get throw.
std::optional<std::string> optional_text(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<std::string>();
}

// libcurl write callback. Returning the full size tells libcurl every byte was taken; any other
// return value would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A control request over plain HTTP, never through a proxy.
std::string control(const std::string& url, const std::string* post_body) {
    // The unique_ptr frees the handle on every path, including the throw below.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    std::string reply;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply);
    // Turns HTTP statuses of 400 and above into a curl error, so a rejected control call throws
    // instead of returning an error body.
    curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 1L);
    // With a body the request is a POST; with a null body it stays a GET.
    if (post_body) {
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, post_body->c_str());
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(post_body->size()));
    }
    if (CURLcode code = curl_easy_perform(handle.get()); code != CURLE_OK)
        throw std::runtime_error(std::string("sharing service control failed: ") + curl_easy_strerror(code));
    return reply;
}

}  // namespace

// Compares lengths first and then strncasecmp over that length, so "content-type" matches
// "Content-Type" but not "Content-Type-X". Matches come back in recorded order.
std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [header, value] : headers)
        if (header.size() == name.size() && strncasecmp(header.data(), name.data(), name.size()) == 0)
            values.push_back(value);
    return values;
}

std::set<std::string> RecordedRequest::header_names() const {
    std::set<std::string> names;
    for (const auto& header : headers) {
        std::string lower;
        // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative
        // values, which it does not accept.
        for (char c : header.first) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(lower);
    }
    return names;
}

SharingService::SharingService() {
    // Requests to the service must reach it directly even where a proxy is configured.
    ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);

    int to_child[2];
    int from_child[2];
    // Close-on-exec keeps the extra pipe ends out of the child. dup2 clears that flag on the new
    // standard input and output, so only those reach the script, and the child never holds the
    // write end of its own standard input.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
        throw std::runtime_error("sharing service: pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    const char* argv[] = {VISTREL_PYTHON3, VISTREL_SHARING_SERVICE_SCRIPT, "--watch-stdin", nullptr};
    const int spawned = posix_spawn(&pid_, VISTREL_PYTHON3, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_fd_ = to_child[1];
    stdout_fd_ = from_child[0];
    if (spawned != 0) throw std::runtime_error("sharing service: could not start " VISTREL_PYTHON3);

    // Blocks until the child prints its ready line; a malformed line or a missing key throws out
    // of the constructor.
    const auto ready = nlohmann::json::parse(read_line(stdout_fd_));
    https_port_ = ready.at("https_port").get<int>();
    http_port_ = ready.at("http_port").get<int>();
    ca_file_ = ready.at("ca_file").get<std::string>();
}

// Closing standard input first lets the child see end of input. SIGTERM follows, and waitpid reaps
// the child so no zombie is left.
SharingService::~SharingService() {
    ::close(stdin_fd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ::close(stdout_fd_);
}

std::string SharingService::https_url() const { return "https://127.0.0.1:" + std::to_string(https_port_); }
std::string SharingService::http_url() const { return "http://127.0.0.1:" + std::to_string(http_port_); }

void SharingService::set_answer(const ServiceAnswer& answer) {
    nlohmann::json given{{"method", answer.method},
                         {"path", answer.path},
                         {"status", answer.status},
                         {"body", answer.body},
                         {"content_type", answer.content_type},
                         {"delay", answer.delay_seconds},
                         {"action", answer.action}};
    // A size of 0 leaves the key out entirely, so the service sends the body once.
    if (answer.size > 0) given["size"] = answer.size;
    const std::string body = given.dump();
    control(http_url() + "/_control/answer", &body);
}

// Requests come back in the order the service lists them. The part fields are filled in
// declaration order, so "filename" lands in file_name.
std::vector<RecordedRequest> SharingService::requests() const {
    std::vector<RecordedRequest> requests;
    for (const auto& item : nlohmann::json::parse(control(http_url() + "/_control/requests", nullptr))) {
        RecordedRequest request{item.at("scheme"), item.at("method"), item.at("path"), item.at("request_version"),
                                header_pairs(item.at("headers")), from_hex(item.at("body_hex")), {}};
        // When "parts" is not an array, such as null, the request keeps an empty parts list.
        if (item.at("parts").is_array())
            for (const auto& part : item.at("parts"))
                request.parts.push_back({header_pairs(part.at("headers")), optional_text(part.at("name")),
                                         optional_text(part.at("filename")), optional_text(part.at("content_type")),
                                         from_hex(part.at("content_hex"))});
        requests.push_back(std::move(request));
    }
    return requests;
}

void SharingService::reset() {
    // Posts an empty JSON object; only the control path tells the service what to do.
    const std::string empty = "{}";
    control(http_url() + "/_control/reset", &empty);
}

}  // namespace vistrel::testing
