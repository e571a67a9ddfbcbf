/*
 * Answers one page request. The path becomes a table key, and the entry is looked up with
 * fallbacks and unpacked. HTML entries also get fresh style nonces and a policy header built from
 * the configured policy plus the page's script hashes and nonces.
 */
#include "pages/serve_page.hpp"

#include <array>

#include <fmt/format.h>

#include "log/log.hpp"
#include "pages/content_type.hpp"
#include "pages/entry_contents.hpp"
#include "pages/request_path.hpp"
#include "pages/style_nonces.hpp"

namespace vistrel::pages {
namespace {

const PageEntry* find_with_fallbacks(const PageTable& table, const std::string& key) {
    // Candidates are tried in this order, so "/windows/overlay" finds "/windows/overlay.html" as
    // the second candidate. Every miss ends at "/index.html", so nullptr means even that page is
    // absent. Each step to the next candidate writes a debug line.
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "/index.html"};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (const auto* entry = table.find(candidates[i])) return entry;
        if (i + 1 < candidates.size())
            log::debug(log::kShell, fmt::format("asset {} not found; trying {}", candidates[i], candidates[i + 1]));
    }
    return nullptr;
}

using shell::PageResponse;

PageResponse failure(const std::string& text) {
    // Errors, including not-found, are sent with status 500 and the message as a plain-text body.
    return {500, std::string(content_type_for(".txt")), {}, shell::Bytes(text.begin(), text.end())};
}

// Failures of the program itself rather than of the request also reach the log.
PageResponse internal_failure(const std::string& text) {
    log::error(log::kShell, text);
    return failure(text);
}

std::vector<std::string> script_sources(const PageTable& table, std::string_view page_path) {
    std::vector<std::string> sources(table.global_hashes.begin(), table.global_hashes.end());
    const auto own = table.hashes_for(page_path);
    sources.insert(sources.end(), own.begin(), own.end());
    return sources;
}

std::vector<std::string> nonce_sources(const std::vector<std::string>& nonces) {
    std::vector<std::string> sources;
    for (const auto& nonce : nonces) sources.push_back(fmt::format("'nonce-{}'", nonce));
    return sources;
}

}  // namespace

PageResponse serve_page_request(const PageTable& table, const ContentSecurityPolicy& configured,
                                std::string_view request_path) {
    const auto key = table_key_for_request(request_path);
    const auto* entry = find_with_fallbacks(table, key);
    if (!entry) return failure(fmt::format("asset not found: {}", key));

    auto body = decompress_entry(*entry);
    if (!body) return internal_failure(body.error());
    // The type comes from the entry found, not the key, so a fallback to an .html entry is still
    // sent as HTML.
    PageResponse response{200, std::string(content_type_for(entry->path)), {}, std::move(*body)};
    if (!entry->path.ends_with(".html")) return response;

    auto nonces = fill_style_nonces(response.body);
    if (!nonces) return internal_failure(nonces.error());
    // The configured policy is copied so every request starts from the same policy. An empty hash
    // or nonce list leaves its directive untouched.
    auto policy = configured;
    add_sources(policy, "script-src", script_sources(table, entry->path));
    add_sources(policy, "style-src", nonce_sources(*nonces));
    response.headers.emplace_back(kPolicyHeader, format_policy(policy));
    return response;
}

}  // namespace vistrel::pages
