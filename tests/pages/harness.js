'use strict';
// Page-test harness.
//
// startServer()   serves web/ on 127.0.0.1 the way the program's page protocol does:
//                 every "__HOST_STYLE_NONCE__" in a page becomes a fresh random number,
//                 and each page gets the program's Content-Security-Policy, with
//                 script hashes and style nonces. startServer({ pageValues }) also fills
//                 the deployment's placeholders of the pages, e.g.
//                 { __HOST_SITE_NAME__: 'vistrel.example' }.
// launchBrowser() starts Debian's Chromium headless through playwright-core (which
//                 gives it a new empty user-data-dir of its own).
// openPage()      opens a page with a scripted __HOST__ in place of the native side:
//                 it records every invoke, answers as the test says, and lets the test
//                 fire events at the page's listeners.
//
//   const { page, host } = await openPage(browser, server, '/windows/overlay.html', {
//     viewport: { width: 800, height: 600 },
//     answers: { get_config: { value: {...} }, get_screenshot_data: { bytes: pngBuffer } },
//   });
//   await host.emit('screenshot-meta', { width: 800, ... });
//   await host.calls('upload_image');   // [{ name, args }]
//   host.console                        // [{ type, text }] console lines and page errors
//
// beforeLoad(page), when given, runs before the page is loaded (e.g. page.clock.install()).
//
// pagesUnderTest(serverOptions) starts the server and the browser before the tests of the file
// (or of the describe block it is called in) and ends them after; its open(pagePath, options)
// is openPage on them:
//
//   const pages = pagesUnderTest();
//   const { page, host, close } = await pages.open('/windows/overlay.html', { viewport });
// An answer is { value } (resolves), { error } (rejects with that value) or { bytes }
// (resolves with an ArrayBuffer). Commands without an answer resolve null. The answer { held: true }
// keeps every call of that command waiting until host.release(name, answer) answers them all.
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');

const WEB_ROOT = path.resolve(__dirname, '../../web');
const STYLE_NONCE_PLACEHOLDER = '__HOST_STYLE_NONCE__';
const CONFIGURED_POLICY = [
  "default-src 'self' 'unsafe-inline' 'unsafe-eval'",
  "img-src 'self' data:",
  "connect-src 'self'",
];
const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};
const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

function scriptHash(text) {
  const digest = crypto.createHash('sha256').update(text.replace(/\r\n/g, '\n'), 'utf8').digest('base64');
  return `'sha256-${digest}'`;
}

function listFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    return entry.isDirectory() ? listFiles(full) : [full];
  });
}

function scriptFileHashes() {
  return listFiles(WEB_ROOT)
    .filter((file) => file.endsWith('.js'))
    .map((file) => scriptHash(fs.readFileSync(file, 'utf8')));
}

function inlineScriptHashes(html) {
  const hashes = [];
  for (const [, attributes, body] of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    if (!/\bsrc\s*=/i.test(attributes) && body.length > 0) hashes.push(scriptHash(body));
  }
  return hashes;
}

function fillPageValues(html, pageValues) {
  return Object.entries(pageValues).reduce((text, [name, value]) => text.replaceAll(name, value), html);
}

function servePage(html, pageValues) {
  const nonces = [];
  const text = fillPageValues(html, pageValues).replaceAll(STYLE_NONCE_PLACEHOLDER, () => {
    const nonce = crypto.randomBytes(8).readBigUInt64BE().toString();
    nonces.push(nonce);
    return nonce;
  });
  const policy = [
    ...CONFIGURED_POLICY,
    ['script-src', "'self'", ...scriptFileHashes(), ...inlineScriptHashes(html)].join(' '),
    ['style-src', "'self'", ...nonces.map((nonce) => `'nonce-${nonce}'`)].join(' '),
  ].join('; ');
  return { text, policy };
}

function handleRequest(request, response, pageValues) {
  const requested = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const file = path.join(WEB_ROOT, path.normalize(requested));
  if (!file.startsWith(WEB_ROOT + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(500, { 'Content-Type': 'text/plain; charset=utf-8' });
    response.end(`asset not found: ${requested}`);
    return;
  }
  const extension = path.extname(file);
  const headers = { 'Content-Type': CONTENT_TYPES[extension] || 'application/octet-stream', 'Cache-Control': 'no-store' };
  if (extension !== '.html') {
    response.writeHead(200, headers);
    response.end(fs.readFileSync(file));
    return;
  }
  const { text, policy } = servePage(fs.readFileSync(file, 'utf8'), pageValues);
  response.writeHead(200, { ...headers, 'Content-Security-Policy': policy });
  response.end(text);
}

function startServer({ pageValues = {} } = {}) {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => handleRequest(request, response, pageValues));
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

// Runs in the page before its own scripts. Kept self-contained: it is serialised.
function installHostStub({ answers, holdListen }) {
  const listeners = {};
  const heldRegistrations = [];
  const held = [];
  const stub = {
    calls: [],
    answers,
    release(name, answer) {
      stub.answers[name] = answer;
      for (const call of held.filter((waiting) => waiting.name === name)) {
        held.splice(held.indexOf(call), 1);
        call.settle(answerFor(name));
      }
    },
    emit(name, payload) {
      const handlers = listeners[name] || [];
      for (const handler of handlers) handler({ event: name, id: 0, payload });
      return handlers.length;
    },
    confirmListens() {
      for (const confirm of heldRegistrations.splice(0)) confirm();
    },
  };
  function answerFor(name) {
    const answer = stub.answers[name];
    if (!answer) return Promise.resolve(null);
    if (answer.held) return new Promise((settle) => held.push({ name, settle }));
    if ('error' in answer) return Promise.reject(answer.error);
    if ('bytes' in answer) {
      const binary = atob(answer.bytes);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return Promise.resolve(bytes.buffer);
    }
    return Promise.resolve(answer.value);
  }
  window.__hostStub = stub;
  window.__HOST__ = {
    core: {
      invoke(name, args) {
        stub.calls.push({ name, args });
        return answerFor(name);
      },
    },
    event: {
      listen(name, handler) {
        stub.calls.push({ name: `listen:${name}` });
        return new Promise((resolve) => {
          const register = () => {
            (listeners[name] = listeners[name] || []).push(handler);
            resolve(() => {});
          };
          if (holdListen) heldRegistrations.push(register);
          else register();
        });
      },
    },
    window: {
      getCurrentWindow() {
        return { close: () => { stub.calls.push({ name: 'window:close' }); return Promise.resolve(); } };
      },
    },
  };
}

function encodeAnswers(answers) {
  const encoded = {};
  for (const [name, answer] of Object.entries(answers)) {
    encoded[name] = 'bytes' in answer ? { bytes: Buffer.from(answer.bytes).toString('base64') } : answer;
  }
  return encoded;
}

async function openPage(browser, server, pagePath, options = {}) {
  const { viewport = { width: 800, height: 600 }, answers = {}, holdListen = false, beforeLoad } = options;
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => consoleLines.push({ type: 'pageerror', text: String(error) }));
  await page.addInitScript(installHostStub, { answers: encodeAnswers(answers), holdListen });

  const host = {
    console: consoleLines,
    calls: (name) => page.evaluate((only) => window.__hostStub.calls
      .filter((call) => !only || call.name === only), name),
    answer: (name, answer) => page.evaluate(([command, encoded]) => {
      window.__hostStub.answers[command] = encoded;
    }, [name, encodeAnswers({ [name]: answer })[name]]),
    emit: (name, payload) => page.evaluate(([event, data]) => window.__hostStub.emit(event, data), [name, payload]),
    confirmListens: () => page.evaluate(() => window.__hostStub.confirmListens()),
    release: (name, answer) => page.evaluate(([command, encoded]) => window.__hostStub.release(command, encoded),
      [name, encodeAnswers({ [name]: answer })[name]]),
  };
  if (beforeLoad) await beforeLoad(page);
  await page.goto(`${server.url}${pagePath}`);
  return { page, host, close: () => context.close() };
}

function pagesUnderTest(serverOptions = {}) {
  const pages = { open: (pagePath, options) => openPage(pages.browser, pages.server, pagePath, options) };
  before(async () => {
    pages.server = await startServer(serverOptions);
    pages.browser = await launchBrowser();
  });
  after(async () => {
    await pages.browser?.close();
    await pages.server?.close();
  });
  return pages;
}

module.exports = { startServer, launchBrowser, openPage, pagesUnderTest };
