/*
 * Performs single blocking HTTP requests with libcurl. A public call creates an easy handle and,
 * for uploads, attaches a multipart body streamed from a borrowed span. It then passes the handle
 * to perform, which checks the URL's transport, validates the headers, connects the callbacks to a
 * stack-held Exchange, and runs the transfer. Before anything leaves the function, perform frees
 * the handle, so every buffer libcurl points at outlives it. The outcome tells three cases apart:
 * failure before a final response head, a complete body, or a head followed by a failed body.
 */
#include "uploader/http_client.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "uploader/transport_policy.hpp"

namespace vistrel::uploader {
namespace {

// Deleters so each libcurl object is released on every return path.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

// curl_global_init must run once in the process before any easy handle is created; call_once
// guarantees this even when threads make requests concurrently.
void initialise_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A header line must not be able to smuggle in another header or end the head.
bool is_valid_header_value(std::string_view value) {
    // Rejects control bytes other than tab, and DEL, so CR or LF cannot end the line early.
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

// Header names must be non-empty visible ASCII without a colon, which would otherwise split the
// name from the value in the wrong place.
bool is_valid_header_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && byte != ':';
    });
}

Result<HeaderList> header_list(const std::vector<HttpHeader>& headers) {
    HeaderList list;
    // curl_slist_append returns the new head of the list; the lambda hands ownership to libcurl
    // and takes it back from the result.
    auto append = [&list](const std::string& line) { list.reset(curl_slist_append(list.release(), line.c_str())); };
    append("accept: */*");
    append("Expect:");  // no 100-continue round trip before the body
    for (const auto& header : headers) {
        // The first bad header fails the whole request before anything is sent; the partial list
        // is freed by its owner.
        if (!is_valid_header_name(header.name)) return fail("Nome de cabeçalho inválido");
        if (!is_valid_header_value(header.value)) return fail(fmt::format("Valor inválido para o cabeçalho {}", header.name));
        append(header.name + ": " + header.value);
    }
    return list;
}

// Tells a failure before the response head from one while reading the body.
struct Exchange {
    // Used by on_header to read the status of the head that just ended.
    CURL* handle = nullptr;
    std::size_t body_limit = 0;
    // Set only once a final (non-1xx) head has ended; perform uses it to decide between a request
    // failure and a body failure.
    bool head_complete = false;
    // Lets perform report the size limit instead of libcurl's generic write error.
    bool over_limit = false;
    std::string body;
};

// libcurl calls this for each header line, including the empty line that ends a head. Returning
// the full length lets the transfer continue.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(exchange->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) exchange->head_complete = true;  // 1xx heads are followed by the real one
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    // Written as the room still left, so the test cannot overflow: with the default 8 MiB limit
    // and 10 bytes of room, a 16-byte chunk is refused, while a chunk of exactly 10 bytes is
    // accepted.
    if (size * count > exchange->body_limit - exchange->body.size()) {
        exchange->over_limit = true;
        return CURL_WRITEFUNC_ERROR;  // ends the transfer and closes the connection
    }
    exchange->body.append(data, size * count);
    return size * count;
}

void apply_certificate_environment(CURL* handle) {
    // libcurl uses its built-in bundle path; honour the standard overrides as OpenSSL programs do.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(handle, CURLOPT_CAINFO, file);
    if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(handle, CURLOPT_CAPATH, dir);
}

// Called by libcurl at least once a second, also while nothing moves.
int watch_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

void apply_limits(CURL* handle, const RequestLimits& limits) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // Less than 1 byte per second for the whole stall period aborts the exchange; this is the only
    // time limit once the connection is made.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, watch_stop);
    // Points at the caller's stop token, which must live until the transfer ends; RequestLimits is
    // held by reference through perform.
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &limits.stop);
    // Without this, libcurl never calls the progress function, and stop requests would go unseen.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

std::string failure_text(CURLcode code, const char* detail) {
    // libcurl's error buffer holds the detailed message when it wrote one; an empty buffer falls
    // back to the generic text for the code.
    return *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
}

// Runs one request on a client whose method and body are already set, then ends the client
// while the buffers it was given still exist.
Result<HttpResponse> perform(Easy client, std::string_view url, const std::vector<HttpHeader>& headers,
                             const RequestLimits& limits) {
    // Both checks run before any network activity, so a rejected URL or header never opens a
    // connection.
    const auto transport = check_transport(url);
    if (!transport) return fail(transport.error());
    auto list = header_list(headers);
    if (!list) return fail(list.error());

    CURL* handle = client.get();
    // Zeroed so failure_text sees an empty string when libcurl left no detail.
    char detail[CURL_ERROR_SIZE] = {};
    Exchange exchange{handle, limits.body};
    // The string_view need not end in a NUL, and libcurl needs a C string.
    const std::string url_text(url);
    curl_easy_setopt(handle, CURLOPT_URL, url_text.c_str());
    // Limits the transfer to these two schemes, also for any redirect libcurl might attempt.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Stops libcurl from using signals, which is required when requests run on worker threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list->get());
    // Keeps a proxy's CONNECT reply away from on_header; otherwise its empty line after a 200
    // status would mark the head complete too early.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    apply_certificate_environment(handle);
    apply_limits(handle, limits);
    // A proxy would carry an unencrypted request, key included, off this machine.
    if (*transport == Transport::plain_loopback) curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    // Read before the handle is freed on the next line; it is 0 when no response arrived.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Frees the handle while detail, exchange, the header list and the caller's form and cursor
    // still exist.
    client.reset();

    // No final head arrived (refused connection, TLS failure, timeout, stop), so the whole call
    // fails.
    if (code != CURLE_OK && !exchange.head_complete) return fail(failure_text(code, detail));
    HttpResponse response{status};
    // A head arrived: the status is kept, and only the body carries the failure, such as a stall,
    // stop or size limit hit mid-body.
    if (code == CURLE_OK)
        response.body = std::move(exchange.body);
    else if (exchange.over_limit)
        response.body = fail(fmt::format("resposta maior que o limite de {} bytes", limits.body));
    else
        response.body = fail(failure_text(code, detail));
    return response;
}

Result<Easy> new_client() {
    initialise_once();
    Easy handle(curl_easy_init());
    if (!handle) return fail(curl_easy_strerror(CURLE_FAILED_INIT));
    return handle;
}

// The upload content is borrowed, not owned; offset stays between 0 and content.size().
struct ContentCursor {
    std::span<const std::uint8_t> content;
    std::size_t offset = 0;
};

size_t read_content(char* buffer, size_t size, size_t count, void* user) {
    auto* cursor = static_cast<ContentCursor*>(user);
    // Returns 0 once the content is used up, which libcurl takes as the end of the part.
    const std::size_t n = std::min(size * count, cursor->content.size() - cursor->offset);
    std::memcpy(buffer, cursor->content.data() + cursor->offset, n);
    cursor->offset += n;
    return n;
}

int seek_content(void* user, curl_off_t offset, int origin) {
    auto* cursor = static_cast<ContentCursor*>(user);
    // Only absolute positions inside the content are accepted, so libcurl can rewind to resend the
    // part but cannot move past its end.
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > cursor->content.size())
        return CURL_SEEKFUNC_CANTSEEK;
    cursor->offset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

}  // namespace

Result<HttpResponse> http_get(std::string_view url, const std::vector<HttpHeader>& headers,
                              const RequestLimits& limits) {
    auto client = new_client();
    if (!client) return fail(client.error());
    // Sets the method explicitly; the handle is new, so nothing else needs resetting.
    curl_easy_setopt(client->get(), CURLOPT_HTTPGET, 1L);
    return perform(std::move(*client), url, headers, limits);
}

Result<HttpResponse> http_post_file(std::string_view url, const std::vector<HttpHeader>& headers,
                                    const FilePart& part, const RequestLimits& limits) {
    auto client = new_client();
    if (!client) return fail(client.error());
    CURL* handle = client->get();

    // The form belongs to this function and is freed after perform returns, which is after the
    // handle using it has been freed.
    Mime form(curl_mime_init(handle));
    curl_mimepart* field = curl_mime_addpart(form.get());
    // Lives on this stack frame for the whole perform call, which is why no free callback is
    // passed below.
    ContentCursor cursor{part.content};
    // The temporary strings only provide NUL-terminated text for the call; libcurl copies the
    // name, file name and type.
    curl_mime_name(field, std::string(part.name).c_str());
    curl_mime_filename(field, std::string(part.file_name).c_str());
    curl_mime_type(field, std::string(part.content_type).c_str());
    // Giving the size up front lets libcurl send a Content-Length for the part and pull the bytes
    // through read_content without copying them first.
    curl_mime_data_cb(field, static_cast<curl_off_t>(part.content.size()), read_content, seek_content, nullptr,
                      &cursor);
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    return perform(std::move(*client), url, headers, limits);
}

}  // namespace vistrel::uploader
