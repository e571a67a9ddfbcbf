/*
 * Serves the probe's assets from memory: a script whose query parameter s picks one test scenario,
 * the HTML pages that load it, and a Content-Security-Policy header on the HTML pages. The policy
 * allows scripts from the page's own origin plus one inline script, which it names by its SHA-256
 * hash. So in inline.html one inline script runs and the other is blocked. The unguarded page and
 * the script itself are sent with no policy.
 */
#include "probe_pages.hpp"

#include <map>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace vistrel::probe {
namespace {

// Every scenario answers through the report command, and an undefined value is sent as null. An
// unknown or missing s runs idle, and a rejected scenario is reported under the key error.
// checksum adds the bytes modulo 2^32, so the page and the test can compare buffers without
// sending them back.
const char* const kProbeScript = R"js(
const host = window.__HOST__;
const params = new URLSearchParams(location.search);
const report = (key, value) => host.core.invoke('report', { key, value: value === undefined ? null : value });
const checksum = (buffer) => new Uint8Array(buffer).reduce((sum, byte) => (sum + byte) >>> 0, 0);

const scenarios = {
  idle: async () => {},
  invoke: async () => {
    report('echo', await host.core.invoke('echo', { text: 'olá', n: 7 }));
    report('task', await host.core.invoke('task_echo', { text: 'tarefa' }));
    const bytes = await host.core.invoke('bytes', { n: 300000 });
    report('bytes', { type: Object.prototype.toString.call(bytes), length: bytes.byteLength, sum: checksum(bytes) });
    const sent = new Uint8Array(100000).map((_, i) => (i * 7) % 256);
    const back = await host.core.invoke('echo_bytes', sent);
    report('echo_bytes', { length: back.byteLength, sum: checksum(back), expected: checksum(sent.buffer) });
    try { report('fail', { resolved: await host.core.invoke('fail') }); } catch (e) { report('fail', { rejected: e }); }
    try { report('missing', { resolved: await host.core.invoke('no_such_command') }); } catch (e) { report('missing', { rejected: e }); }
    report('globals', Object.keys(window).filter((k) => k.includes('HOST') || k.startsWith('__')));
  },
  listen: async () => {
    await host.event.listen('ping', (e) => report('ping', e));
    report('listening', true);
  },
  late: async () => {
    report('loaded', true);
    await host.core.invoke('hold');
    await host.event.listen('early', (e) => report('early', e.payload));
    report('listening', true);
  },
  unlisten: async () => {
    const stop = await host.event.listen('ping', (e) => report('ping', e.payload));
    report('listening', true);
    await host.core.invoke('hold');
    stop();
    await host.core.invoke('echo', {});
    report('stopped', true);
  },
  outside: async () => {
    try {
      await fetch(`http://127.0.0.1:${params.get('port')}/probe`);
      report('outside', 'fetched');
    } catch (e) {
      report('outside', 'refused');
    }
  },
  close: async () => {
    try { report('close', { resolved: await host.window.getCurrentWindow().close() }); } catch (e) { report('close', { rejected: e }); }
  },
  serve: async () => {
    const missing = await fetch('nothing.html');
    const page = await fetch('probe.html');
    report('served', {
      missingStatus: missing.status,
      missingBody: await missing.text(),
      pageStatus: page.status,
      pageType: page.headers.get('Content-Type'),
      policy: page.headers.get('Content-Security-Policy'),
    });
  },
  toggle: async () => {
    const current = host.window.getCurrentWindow();
    await current.hide();
    report('hidden', true);
    await host.core.invoke('hold');
    await current.show();
    await current.setFocus();
    report('shown', true);
  },
  leave: async () => {
    location.href = params.get('to');
  },
  ignore: async () => {
    await host.window.getCurrentWindow().setIgnoreCursorEvents(true);
    report('ignoring', true);
  },
};
(scenarios[params.get('s') || 'idle'] || scenarios.idle)().catch((e) => report('error', String(e)));
)js";

// This exact text is hashed into the policy, so it must stay identical to what inline.html places
// between its script tags. The forbidden script differs only in its value, so no hash in the
// policy matches it.
const std::string kAllowedInline = "window.__HOST__.core.invoke('report', { key: 'inline', value: 'allowed' });";
const std::string kForbiddenInline = "window.__HOST__.core.invoke('report', { key: 'inline', value: 'forbidden' });";

// Builds a CSP hash source from the base64 form of the digest. Base64 needs four characters for
// every three bytes, rounded up, plus a terminator, so a 32-byte SHA-256 digest gives 44
// characters inside 'sha256-…'.
std::string sha256_source(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
    return fmt::format("'sha256-{}'", reinterpret_cast<const char*>(encoded));
}

std::string policy() {
    return fmt::format(
        "default-src 'self' 'unsafe-inline' 'unsafe-eval'; img-src 'self' data:; "
        "connect-src vistrel-ipc: http://vistrel-ipc.localhost; script-src 'self' {}; style-src 'self'",
        sha256_source(kAllowedInline));
}

// Copies the body into bytes. with_policy adds the policy header, and only the HTML pages found in
// kPages ask for it.
shell::PageResponse text(int status, const std::string& type, const std::string& body, bool with_policy) {
    shell::PageResponse page{status, type, {}, shell::Bytes(body.begin(), body.end())};
    if (with_policy) page.headers.emplace_back("Content-Security-Policy", policy());
    return page;
}

}  // namespace

shell::PageResponse serve_probe_page(const std::string& path) {
    static const std::map<std::string, std::string> kPages = {
        {"/probe.html", "<!doctype html><html><head><meta charset='utf-8'><title>probe</title></head>"
                        "<body><script src='probe.js'></script></body></html>"},
        {"/inline.html", "<!doctype html><html><head><meta charset='utf-8'></head><body><script>" + kAllowedInline +
                             "</script><script>" + kForbiddenInline + "</script></body></html>"},
    };
    if (path == "/probe.js") return text(200, "text/javascript", kProbeScript, false);
    // The probe page without any policy, to show what the policy stops.
    if (path == "/unguarded.html") return text(200, "text/html", kPages.at("/probe.html"), false);
    auto page = kPages.find(path);
    // An unknown path gets a 500 with a plain-text message that names the path, and no policy. The
    // serve scenario reads this status and body for nothing.html.
    if (page == kPages.end()) return text(500, "text/plain", "asset not found: " + path, false);
    return text(200, "text/html", page->second, true);
}

}  // namespace vistrel::probe
