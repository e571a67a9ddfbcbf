'use strict';
// The overlay page and the bridge, driven in headless Chromium with a scripted host.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { pagesUnderTest } = require('./harness');
const { encodePng, decodePng } = require('./png');

const VIEWPORT = { width: 800, height: 600 };
const RED = [0xe9, 0x45, 0x60, 255];
const BLUE = [0x21, 0x96, 0xf3, 255];
// A selection with room around it for the bars.
const SEL_FROM = [100, 100];
const SEL_TO = [300, 250];

// Each capture pixel tells where it lies: R and G are the low bytes of x and y,
// B holds their high bits.
function fixturePixel(x, y) {
  return [x & 255, y & 255, ((x >> 8) << 4) | (y >> 8), 255];
}

function originOf([r, g, b]) {
  return { x: ((b >> 4) << 8) | r, y: ((b & 15) << 8) | g };
}

const pngCache = new Map();
function capturePng(width, height) {
  const key = `${width}x${height}`;
  if (!pngCache.has(key)) {
    const rgba = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) rgba.set(fixturePixel(x, y), (y * width + x) * 4);
    }
    pngCache.set(key, encodePng(width, height, rgba));
  }
  return pngCache.get(key);
}

function screenshotMeta(overrides = {}) {
  return { width: 800, height: 600, scale_factor: 1.0, safe_bottom: 600.0, safe_top: 0.0, ...overrides };
}

function pixelAt(image, x, y) {
  const i = (y * image.width + x) * 4;
  return Array.from(image.data.subarray(i, i + 4));
}

function sameColor(a, b) {
  return a.every((value, i) => value === b[i]);
}

// Counts the RGBA pixels of flat canvas data that match.
function countPixels(data, matches) {
  let count = 0;
  for (let i = 0; i < data.length; i += 4) if (matches(data.slice(i, i + 4))) count++;
  return count;
}

function decodeDataUrl(dataUrl) {
  assert.match(dataUrl, /^data:image\/png;base64,./);
  return decodePng(Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64'));
}

const pages = pagesUnderTest();

// ---- page set-up ----

async function loadOverlay(t, options = {}) {
  const opened = await pages.open('/windows/overlay.html', { viewport: VIEWPORT, ...options });
  t.after(opened.close);
  return opened;
}

async function countCalls(host, name) {
  return (await host.calls(name)).length;
}

async function waitForCall(page, name, count = 1) {
  await page.waitForFunction(([command, n]) =>
    window.__hostStub.calls.filter((call) => call.name === command).length >= n, [name, count]);
}

async function deliverCapture(page, host, meta) {
  await host.answer('get_screenshot_data', { bytes: capturePng(meta.width, meta.height) });
  const shown = await countCalls(host, 'show_overlay');
  await host.emit('screenshot-meta', meta);
  await waitForCall(page, 'show_overlay', shown + 1);
}

// Loads the page and hands it a capture of the fixture.
async function showCapture(t, metaOverrides = {}, options = {}) {
  const opened = await loadOverlay(t, options);
  await waitForCall(opened.page, 'overlay_ready');
  await deliverCapture(opened.page, opened.host, screenshotMeta(metaOverrides));
  return opened;
}

async function showSelection(t, metaOverrides = {}) {
  const opened = await showCapture(t, metaOverrides);
  await drag(opened.page, SEL_FROM, SEL_TO);
  return opened;
}

// ---- gestures ----

async function drag(page, from, to, { release = true } = {}) {
  await page.mouse.move(...from);
  await page.mouse.down();
  await page.mouse.move(...to, { steps: 2 });
  if (release) await page.mouse.up();
}

async function wheel(page, times, deltaY, deltaX = 0) {
  for (let i = 0; i < times; i++) await page.mouse.wheel(deltaX, deltaY);
}

async function pickColor(page, color) {
  await page.click('#toolColor');
  await page.click(`.color-swatch[data-color="${color}"]`);
}

// ---- probes ----

// The image Ctrl+C hands to copy_image, or null when the page sent none.
async function copiedImage(page, host) {
  const before = await countCalls(host, 'copy_image');
  await page.keyboard.press('Control+c');
  const calls = await host.calls('copy_image');
  return calls.length > before ? decodeDataUrl(calls.at(-1).args.dataUrl) : null;
}

// The selection as the copied image shows it (dpr 1, nothing drawn at its corner).
async function selectionOf(page, host) {
  const image = await copiedImage(page, host);
  if (!image) return null;
  return { ...originOf(pixelAt(image, 0, 0)), w: image.width, h: image.height };
}

function label(page) {
  return page.$eval('#dimensions', (el) => ({
    shown: getComputedStyle(el).display !== 'none',
    text: el.textContent,
    left: parseFloat(el.style.left),
    top: parseFloat(el.style.top),
  }));
}

function box(page, selector) {
  return page.$eval(selector, (el) => ({
    visible: getComputedStyle(el).display !== 'none',
    left: parseFloat(el.style.left),
    top: parseFloat(el.style.top),
    width: el.offsetWidth,
    height: el.offsetHeight,
  }));
}

function canvasCursor(page) {
  return page.$eval('#overlayCanvas', (el) => el.style.cursor);
}

function brush(page) {
  return page.$eval('#brushCursor', (el) => ({
    shown: getComputedStyle(el).display !== 'none',
    width: parseFloat(el.style.width),
  }));
}

// Device pixels of a canvas as flat RGBA values.
function canvasPixels(page, id, { x, y, w, h }) {
  return page.evaluate(([canvasId, r]) => Array.from(document.getElementById(canvasId)
    .getContext('2d').getImageData(r.x, r.y, r.w, r.h).data), [id, { x, y, w, h }]);
}

// Pixels of the drawing layer that hold paint; counted in the page, the layer is large.
function paintedCount(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('annotationCanvas');
    if (canvas.width === 0 || canvas.height === 0) return 0; // not drawn on since the capture came
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) count++;
    return count;
  });
}

async function annotationPixel(page, x, y) {
  return canvasPixels(page, 'annotationCanvas', { x, y, w: 1, h: 1 });
}

// Records the paths filled and the texts written on the drawing layer.
function installDrawSpy(page) {
  return page.evaluate(() => {
    window.__drawn = [];
    const proto = CanvasRenderingContext2D.prototype;
    let points = [];
    const spy = (name, record) => {
      const original = proto[name];
      proto[name] = function (...args) {
        record.apply(this, args);
        return original.apply(this, args);
      };
    };
    spy('beginPath', () => { points = []; });
    spy('moveTo', (x, y) => points.push([x, y]));
    spy('lineTo', (x, y) => points.push([x, y]));
    spy('fill', function () {
      if (this.canvas.id === 'annotationCanvas') window.__drawn.push({ op: 'fill', points: points.slice() });
    });
    spy('fillText', function (text) {
      if (this.canvas.id === 'annotationCanvas') {
        window.__drawn.push({ op: 'text', text, font: this.font, style: this.fillStyle });
      }
    });
  });
}

// Whether each key down from now on had its default action (the web view's own) refused;
// seen before the page's own handlers and a text box's.
function recordKeyDefaults(page) {
  return page.evaluate(() => {
    window.__keyDefaults = [];
    document.addEventListener('keydown', (event) => {
      if (!['Control', 'Shift'].includes(event.key)) {
        window.__keyDefaults.push({ key: event.key, prevented: event.defaultPrevented });
      }
    }, true);
  });
}

function keyDefaults(page) {
  return page.evaluate(() => window.__keyDefaults);
}

function drawn(page) {
  return page.evaluate(() => window.__drawn);
}

async function openTextBox(page, at) {
  await page.click('#toolText');
  await page.mouse.click(...at);
  return page.$('.text-input');
}

// ---- bridge ----

describe('bridge', () => {
  it('adds electronAPI as its only global, with exactly the twelve members', async (t) => {
    const bare = await loadOverlay(t);
    await bare.page.goto(`${pages.server.url}/windows/no-such-page.html`);
    const baseline = await bare.page.evaluate(() => Object.getOwnPropertyNames(window));

    const { page } = await loadOverlay(t);
    const added = await page.evaluate((known) =>
      Object.getOwnPropertyNames(window).filter((name) => !known.includes(name)), baseline);
    assert.deepEqual(added, ['electronAPI']);
    assert.deepEqual(await page.evaluate(() => Object.keys(window.electronAPI).sort()), [
      'copyImage', 'getConfig', 'getVersion', 'onScreenshot', 'openSite', 'overlayDimmed', 'overlayReady',
      'saveConfig', 'saveImage', 'selectionCancel', 'selectionComplete', 'showOverlay', 'uploadImage',
    ]);
  });

  it('forwards each member to one command and passes its answer and its failure through', async (t) => {
    const cases = [
      { member: 'selectionComplete', params: [{ x: 1, y: 2, w: 3, h: 4 }], command: 'selection_complete', args: { rect: { x: 1, y: 2, w: 3, h: 4 } } },
      { member: 'selectionCancel', params: [], command: 'selection_cancel' },
      { member: 'overlayReady', params: [], command: 'overlay_ready' },
      { member: 'showOverlay', params: [], command: 'show_overlay' },
      { member: 'overlayDimmed', params: [], command: 'overlay_dimmed' },
      { member: 'uploadImage', params: ['data:image/png;base64,AA=='], command: 'upload_image', args: { dataUrl: 'data:image/png;base64,AA==' } },
      { member: 'saveImage', params: ['data:image/png;base64,AA=='], command: 'save_image', args: { dataUrl: 'data:image/png;base64,AA==' } },
      { member: 'copyImage', params: ['data:image/png;base64,AA=='], command: 'copy_image', args: { dataUrl: 'data:image/png;base64,AA==' } },
      { member: 'getConfig', params: [], command: 'get_config' },
      { member: 'saveConfig', params: [{ agentMode: true }], command: 'save_config', args: { data: { agentMode: true } } },
      { member: 'getVersion', params: [], command: 'get_version' },
      { member: 'openSite', params: [], command: 'open_site' },
    ];
    const { page, host } = await loadOverlay(t);
    await waitForCall(page, 'overlay_ready');
    const call = (member, params) => page.evaluate(([name, values]) =>
      window.electronAPI[name](...values).then((value) => ({ value }), (error) => ({ error })), [member, params]);

    for (const { member, params, command, args } of cases) {
      const before = await countCalls(host, command);
      await host.answer(command, { value: { answered: command } });
      assert.deepEqual(await call(member, params), { value: { answered: command } }, member);
      await host.answer(command, { error: `falhou ${command}` });
      assert.deepEqual(await call(member, params), { error: `falhou ${command}` }, member);

      const calls = await host.calls(command);
      assert.equal(calls.length, before + 2, member);
      assert.deepEqual(calls.at(-1).args, args, member);
    }
  });

  it('sends overlay_ready only after the screenshot listener is confirmed', async (t) => {
    const { page, host } = await loadOverlay(t, { holdListen: true });
    await waitForCall(page, 'listen:screenshot-meta');
    for (let i = 0; i < 3; i++) await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.equal(await countCalls(host, 'overlay_ready'), 0);

    await host.confirmListens();
    await waitForCall(page, 'overlay_ready');
    const names = (await host.calls()).map((call) => call.name);
    assert.deepEqual(names, ['listen:screenshot-meta', 'overlay_ready']);
  });

  // The dim is up from the record on; without its picture the page never asks to be shown, and
  // Escape still ends the capture.
  it('writes the console line for a failed image fetch and does not ask to be shown', async (t) => {
    const { page, host } = await loadOverlay(t);
    await waitForCall(page, 'overlay_ready');
    await host.answer('get_screenshot_data', { error: "Sem screenshot para janela 'overlay-0'" });
    const line = page.waitForEvent('console', (message) => message.type() === 'error');
    await host.emit('screenshot-meta', screenshotMeta());
    assert.equal((await line).text(), "Erro ao buscar screenshot: Sem screenshot para janela 'overlay-0'");
    assert.equal(await countCalls(host, 'show_overlay'), 0);
    await page.keyboard.press('Escape');
    await waitForCall(page, 'selection_cancel');
  });

  it('fetches once per registered callback and builds the record from the payload', async (t) => {
    const { page, host } = await showCapture(t);
    await page.evaluate(() => {
      window.__records = [];
      window.electronAPI.onScreenshot((record) => window.__records.push({
        keys: Object.keys(record),
        bytes: record.buffer instanceof ArrayBuffer ? record.buffer.byteLength : null,
        values: [record.width, record.height, record.scaleFactor, record.safeTop],
        safeBottomUndefined: record.safeBottom === undefined,
      }));
    });
    const fetches = await countCalls(host, 'get_screenshot_data');
    const shown = await countCalls(host, 'show_overlay');
    const { safe_bottom: _, ...withoutSafeBottom } = screenshotMeta({ extra: 1 });
    await host.emit('screenshot-meta', withoutSafeBottom);

    await waitForCall(page, 'show_overlay', shown + 1);
    await page.waitForFunction(() => window.__records.length === 1);
    assert.equal(await countCalls(host, 'get_screenshot_data'), fetches + 2);
    assert.deepEqual(await page.evaluate(() => window.__records[0]), {
      keys: ['buffer', 'width', 'height', 'scaleFactor', 'safeBottom', 'safeTop'],
      bytes: capturePng(800, 600).length,
      values: [800, 600, 1, 0],
      safeBottomUndefined: true,
    });
  });
});

// ---- input before the picture ----

// The window takes the mouse and the keys as soon as the capture is on the screen beneath the
// page, before its record comes and long before its picture is decoded.
describe('input before the picture', () => {
  const SELECTED = { x: 100, y: 100, w: 200, h: 150 };
  const steps = {
    record: ({ host }) => host.emit('screenshot-meta', screenshotMeta()),
    picture: ({ host }) => host.release('get_screenshot_data', { bytes: capturePng(800, 600) }),
    press: async ({ page }) => { await page.mouse.move(...SEL_FROM); await page.mouse.down(); },
    drag: ({ page }) => page.mouse.move(...SEL_TO, { steps: 3 }),
    release: ({ page }) => page.mouse.up(),
    copy: ({ page }) => page.keyboard.press('Control+c'),
  };
  const orders = [
    { name: 'a drag and Ctrl+C before the record', order: ['press', 'drag', 'release', 'copy', 'record', 'picture'] },
    { name: 'a drag and Ctrl+C between the record and its picture',
      order: ['record', 'press', 'drag', 'release', 'copy', 'picture'] },
    { name: 'a drag begun before the record and ended after it',
      order: ['press', 'drag', 'record', 'drag', 'release', 'picture', 'copy'] },
    { name: 'a drag begun before the record, Ctrl+C before the picture',
      order: ['press', 'record', 'drag', 'release', 'copy', 'picture'] },
  ];
  for (const { name, order } of orders) {
    it(`copies exactly the region of ${name}`, async (t) => {
      const opened = await loadOverlay(t);
      await waitForCall(opened.page, 'overlay_ready');
      await opened.host.answer('get_screenshot_data', { held: true });
      for (const [index, step] of order.entries()) {
        await steps[step](opened);
        if (step === 'release') {
          // Bright inside, dim around it, with no picture drawn yet.
          assert.equal(await opened.page.evaluate(() => getComputedStyle(document.body).opacity), '1');
          assert.deepEqual(await canvasPixels(opened.page, 'overlayCanvas', { x: 200, y: 180, w: 1, h: 1 }), [0, 0, 0, 0]);
          assert.deepEqual(await canvasPixels(opened.page, 'overlayCanvas', { x: 50, y: 50, w: 1, h: 1 }), [0, 0, 0, 115]);
          const { shown, text } = await label(opened.page);
          assert.deepEqual({ shown, text }, { shown: true, text: '200 x 150' });
        }
        // The page asks to be shown only once its picture is drawn.
        if (!order.slice(index + 1).includes('picture')) continue;
        assert.equal(await countCalls(opened.host, 'show_overlay'), 0, step);
      }
      await waitForCall(opened.page, 'copy_image');
      await waitForCall(opened.page, 'show_overlay');
      const calls = await opened.host.calls('copy_image');
      assert.equal(calls.length, 1);
      const image = decodeDataUrl(calls[0].args.dataUrl);
      assert.deepEqual({ ...originOf(pixelAt(image, 0, 0)), w: image.width, h: image.height }, SELECTED);
      assert.deepEqual(pixelAt(image, image.width - 1, image.height - 1),
        fixturePixel(SELECTED.x + SELECTED.w - 1, SELECTED.y + SELECTED.h - 1));
    });
  }

  // Events carry the time the user made them; the web view may hand a key over before mouse
  // events made earlier. A Ctrl+C made after the release copies, one made before the press or
  // in the middle of the drag does not.
  const keyTimes = [
    { name: 'after the release, handed over before the drag', keyAfter: 'release', copies: 1 },
    { name: 'in the middle of the drag, handed over before it', keyAfter: 'press', copies: 0 },
    { name: 'before the press, handed over before it', keyAfter: null, copies: 0 },
  ];
  for (const { name, keyAfter, copies } of keyTimes) {
    it(`Ctrl+C made ${name} ${copies ? 'copies the dragged region' : 'does nothing'}`, async (t) => {
      const { page, host } = await showCapture(t);
      await page.evaluate((made) => {
        const canvas = document.getElementById('overlayCanvas');
        // Made (and so timed) in the user's order, a few milliseconds apart, handed over with the
        // key first.
        const apart = () => { const start = performance.now(); while (performance.now() - start < 3); };
        const pointer = (type, [x, y]) => {
          apart();
          return new PointerEvent(type,
            { clientX: x, clientY: y, button: 0, buttons: type === 'pointerup' ? 0 : 1, isPrimary: true, bubbles: true });
        };
        const events = [];
        const key = () => { apart(); return new KeyboardEvent('keydown', { key: 'c', ctrlKey: true, bubbles: true }); };
        if (made === null) events.push(key());
        events.push(pointer('pointerdown', [100, 100]));
        if (made === 'press') events.push(key());
        events.push(pointer('pointermove', [300, 250]), pointer('pointerup', [300, 250]));
        if (made === 'release') events.push(key());
        const keyEvent = events.find((event) => event instanceof KeyboardEvent);
        document.dispatchEvent(keyEvent);
        for (const event of events) if (event !== keyEvent) canvas.dispatchEvent(event);
      }, keyAfter);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
      const calls = await host.calls('copy_image');
      assert.equal(calls.length, copies);
      if (copies) {
        const image = decodeDataUrl(calls[0].args.dataUrl);
        assert.deepEqual({ ...originOf(pixelAt(image, 0, 0)), w: image.width, h: image.height },
          { x: 100, y: 100, w: 200, h: 150 });
      }
    });
  }

  it('puts the dim up when its window is given the focus, before the record', async (t) => {
    const { page } = await loadOverlay(t);
    await waitForCall(page, 'overlay_ready');
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).opacity), '1');
    assert.deepEqual(await canvasPixels(page, 'overlayCanvas', { x: 400, y: 300, w: 1, h: 1 }), [0, 0, 0, 115]);
  });

  // The capture beneath stays dimmed until the page's dim has been drawn in a frame: told at
  // once, the screen would show it undimmed for a frame.
  it('tells once per capture that its dim is on the screen, frames after painting it', async (t) => {
    const { page, host } = await loadOverlay(t);
    await waitForCall(page, 'overlay_ready');
    const toldAtOnce = await page.evaluate(() => {
      window.__frames = 0;
      const count = () => { window.__frames++; requestAnimationFrame(count); };
      requestAnimationFrame(count);
      window.dispatchEvent(new FocusEvent('focus'));
      const stub = window.__hostStub;
      const told = () => stub.calls.some((call) => call.name === 'overlay_dimmed');
      const waitTold = () => new Promise((resolve) => {
        const look = () => (told() ? resolve(window.__frames) : requestAnimationFrame(look));
        look();
      });
      return told() ? -1 : waitTold();
    });
    assert.ok(toldAtOnce >= 2, `told after ${toldAtOnce} frames`);
    await deliverCapture(page, host, screenshotMeta());
    await drag(page, SEL_FROM, SEL_TO);
    assert.equal(await countCalls(host, 'overlay_dimmed'), 1, 'the record and the drag of the same capture');

    await page.keyboard.press('Escape');
    await waitForCall(page, 'selection_cancel');
    await deliverCapture(page, host, screenshotMeta());
    await waitForCall(page, 'overlay_dimmed', 2);
  });

  for (const before of [[], ['record'], ['press', 'drag']]) {
    it(`ends the capture on Escape after ${before.join(', ') || 'nothing'}, the picture not yet there`, async (t) => {
      const opened = await loadOverlay(t);
      await waitForCall(opened.page, 'overlay_ready');
      await opened.host.answer('get_screenshot_data', { held: true });
      for (const step of before) await steps[step](opened);
      await opened.page.keyboard.press('Escape');
      await waitForCall(opened.page, 'selection_cancel');
    });
  }
});

// ---- capture display ----

describe('capture display', () => {
  it('stays transparent until the capture is drawn, under the served policy', async (t) => {
    const { page, host } = await loadOverlay(t);
    await waitForCall(page, 'overlay_ready');
    // The nonce-carrying style element is what hides the body before the capture.
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).opacity), '0');
    await deliverCapture(page, host, screenshotMeta());
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).opacity), '1');

    const swatches = await page.$$eval('.color-swatch', (els) => els.map((el) => getComputedStyle(el).backgroundColor));
    assert.deepEqual(swatches, ['rgb(233, 69, 96)', 'rgb(1, 241, 164)', 'rgb(33, 150, 243)',
      'rgb(255, 235, 59)', 'rgb(255, 255, 255)', 'rgb(0, 0, 0)']);
    assert.deepEqual(host.console.filter((line) => /Refused|Content Security Policy|pageerror/.test(`${line.type} ${line.text}`)), []);
  });

  const scaleCases = [
    { name: 'factor 1', meta: { width: 800, height: 600, scale_factor: 1.0 }, page: [800, 600] },
    { name: 'factor 1.5', meta: { width: 1200, height: 900, scale_factor: 1.5 }, page: [800, 600] },
    { name: 'factor 2', meta: { width: 1600, height: 1200, scale_factor: 2.0 }, page: [800, 600] },
    { name: 'factor below 1 counts as 1', meta: { width: 800, height: 600, scale_factor: 0.75 }, page: [800, 600] },
    { name: 'no factor: the device pixel ratio', meta: { width: 800, height: 600, scale_factor: undefined }, page: [800, 600] },
    { name: 'zero factor: the device pixel ratio', meta: { width: 640, height: 480, scale_factor: 0 }, page: [640, 480] },
  ];
  for (const { name, meta, page: [pageWidth, pageHeight] } of scaleCases) {
    it(`matches the capture pixel for pixel (${name})`, async (t) => {
      const { page } = await showCapture(t, meta);
      const sizes = () => page.$$eval('canvas', (els) => Object.fromEntries(els.map((el) =>
        [el.id, [el.width, el.height, parseFloat(el.style.width), parseFloat(el.style.height)]])));
      const matching = [meta.width, meta.height, pageWidth, pageHeight];
      // The drawings' layer has no pixels until something is drawn on it.
      assert.deepEqual(await sizes(),
        { screenshotCanvas: matching, overlayCanvas: matching, annotationCanvas: [0, 0, pageWidth, pageHeight] });

      for (const [x, y] of [[0, 0], [meta.width - 1, meta.height - 1], [301, 257]]) {
        assert.deepEqual(await canvasPixels(page, 'screenshotCanvas', { x, y, w: 1, h: 1 }), fixturePixel(x, y));
      }
      // Nothing selected yet: the whole screen is dimmed.
      assert.deepEqual(await canvasPixels(page, 'overlayCanvas', { x: 5, y: 5, w: 1, h: 1 }), [0, 0, 0, 115]);

      await drag(page, SEL_FROM, SEL_TO);
      await page.click('#toolRect');
      await drag(page, [150, 150], [250, 200]);
      assert.deepEqual((await sizes()).annotationCanvas, matching);
      const factor = meta.width / pageWidth;
      assert.deepEqual(await annotationPixel(page, Math.round(150 * factor), Math.round(175 * factor)), RED);
    });
  }

  it('lays a blurred copy of the dimmed capture under the panels, made after each capture shows', async (t) => {
    const { page, host } = await loadOverlay(t);
    await waitForCall(page, 'overlay_ready');
    // What the panels' backdrop was when the page asked to be shown.
    await page.evaluate(() => {
      window.__frostAtShow = [];
      const { calls } = window.__hostStub;
      const push = calls.push.bind(calls);
      calls.push = (call) => {
        if (call.name === 'show_overlay') {
          window.__frostAtShow.push(getComputedStyle(document.documentElement).getPropertyValue('--frost-bars'));
        }
        return push(call);
      };
    });
    // White on the left half, black on the right.
    const rgba = Buffer.alloc(800 * 600 * 4, 0);
    for (let i = 0; i < rgba.length; i += 4) rgba.fill(i % 3200 < 1600 ? 255 : 0, i, i + 3).fill(255, i + 3, i + 4);
    await host.answer('get_screenshot_data', { bytes: encodePng(800, 600, rgba) });
    const frostMade = () => page.waitForFunction(() =>
      getComputedStyle(document.documentElement).getPropertyValue('--frost-label') !== '');
    for (let capture = 1; capture <= 2; capture++) {
      await host.emit('screenshot-meta', screenshotMeta());
      await waitForCall(page, 'show_overlay', capture);
      await frostMade();
    }
    assert.deepEqual(await page.evaluate(() => window.__frostAtShow), ['', '']);
    assert.match(await page.$eval('#toolbar', (el) => getComputedStyle(el).backgroundImage),
      /^linear-gradient\(rgba\(10, 10, 15, 0\.55\), rgba\(10, 10, 15, 0\.55\)\), url\("data:image\/png;base64,/);

    // The label's copy along its middle row: dimmed white, a smooth ramp, then black.
    const row = await page.evaluate(async () => {
      const url = getComputedStyle(document.documentElement).getPropertyValue('--frost-label').trim()
        .replace(/^url\("?/, '').replace(/"?\)$/, '');
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(image, 0, 0);
      const { data } = ctx.getImageData(0, image.height >> 1, image.width, 1);
      return { width: image.width, height: image.height, reds: Array.from(data.filter((_, i) => i % 4 === 0)) };
    });
    assert.deepEqual([row.width, row.height], [100, 75]);
    assert.ok(Math.abs(row.reds[0] - 255 * 0.55) <= 1, `left end ${row.reds[0]}`);
    assert.equal(row.reds.at(-1), 0);
    const steps = row.reds.slice(1).map((red, i) => row.reds[i] - red);
    assert.ok(steps.every((step) => step >= 0 && step < 40), `not a smooth ramp: ${row.reds}`);
    assert.ok(row.reds.filter((red) => red > 10 && red < 130).length >= 4, `too sharp: ${row.reds}`);
  });

  it('cancels the capture when the bytes do not decode, and stays hidden', async (t) => {
    const { page, host } = await loadOverlay(t);
    await waitForCall(page, 'overlay_ready');
    await host.answer('get_screenshot_data', { bytes: Buffer.from('not a png') });
    const line = page.waitForEvent('console', (message) => message.type() === 'error');
    await host.emit('screenshot-meta', screenshotMeta());
    assert.match((await line).text(), /^Erro ao decodificar screenshot: /);
    await waitForCall(page, 'selection_cancel');
    assert.equal(await countCalls(host, 'show_overlay'), 0);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).opacity), '0');
  });

  it('lets its screen-sized canvases go when its window goes', async (t) => {
    const { page } = await showCapture(t);
    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })));
    assert.deepEqual(await page.$$eval('canvas', (els) => els.map((el) => [el.width, el.height])),
      [[0, 0], [0, 0], [0, 0]]);
  });

  // Canvases the page makes for a step of its own: the frost copies, a stroke's scratch canvas and
  // the output image. Dropped, each would keep its pixels until the web process collects garbage.
  it('empties every working canvas once its step is done', async (t) => {
    const { page } = await showCapture(t, {}, {
      beforeLoad: (p) => p.addInitScript(() => {
        window.__madeCanvases = [];
        const create = Document.prototype.createElement;
        Document.prototype.createElement = function createElement(name, ...rest) {
          const element = create.call(this, name, ...rest);
          if (String(name).toLowerCase() === 'canvas') window.__madeCanvases.push(element);
          return element;
        };
      }),
    });
    await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--frost-label') !== '');
    await drag(page, SEL_FROM, SEL_TO);
    await page.click('#toolPen');
    await drag(page, [150, 150], [250, 200]);
    await page.click('#btnCopy');
    await waitForCall(page, 'copy_image');

    const made = await page.evaluate(() => window.__madeCanvases.map((el) => [el.width, el.height]));
    assert.ok(made.length >= 4, `the frost, a stroke and the copy made ${made.length} canvas(es)`);
    assert.deepEqual(made, made.map(() => [0, 0]));
  });

  it('starts over on a second capture, keeping colour, width and a limit the record lacks', async (t) => {
    const { page, host } = await showCapture(t, { safe_bottom: 400.0 });
    await drag(page, [100, 300], [300, 390]);
    const limited = await box(page, '#actionBar');
    assert.equal(limited.top, 390 - limited.height - 8);
    await pickColor(page, '#2196f3');
    await page.click('#toolPen');
    await page.mouse.move(200, 320);
    await wheel(page, 4, -100);
    await drag(page, [150, 305], [250, 330]);
    assert.ok(await paintedCount(page) > 0);

    const { safe_bottom: _, ...withoutSafeBottom } = screenshotMeta();
    await deliverCapture(page, host, withoutSafeBottom);
    assert.equal(await paintedCount(page), 0);
    assert.equal(await selectionOf(page, host), null);
    assert.equal((await box(page, '#toolbar')).visible, false);
    assert.equal(await page.$$eval('.tool-btn.active', (els) => els.length), 0);
    assert.equal(await canvasCursor(page), 'crosshair');

    await drag(page, [100, 300], [300, 390]);
    assert.deepEqual(await box(page, '#actionBar'), limited);
    assert.equal(await page.$eval('#toolColor', (el) => el.style.color), 'rgb(33, 150, 243)');
    await page.click('#toolPen');
    await page.mouse.move(200, 320);
    assert.deepEqual(await brush(page), { shown: true, width: 7 });
  });
});

// ---- selection ----

describe('selection', () => {
  // The web view may merge away the last move before a release; the release's own position ends
  // the selection there.
  it('ends a selection where the release is, the move there merged away', async (t) => {
    const { page, host } = await showCapture(t);
    await page.evaluate(() => {
      const canvas = document.getElementById('overlayCanvas');
      const pointer = (type, x, y) => canvas.dispatchEvent(new PointerEvent(type,
        { clientX: x, clientY: y, button: 0, buttons: type === 'pointerup' ? 0 : 1, isPrimary: true, bubbles: true }));
      pointer('pointerdown', 100, 100);
      pointer('pointermove', 200, 160);
      pointer('pointerup', 300, 250);
    });
    assert.deepEqual(await selectionOf(page, host), { x: 100, y: 100, w: 200, h: 150 });
  });

  const dragCases = [
    { name: 'a click without movement', from: [100, 100], to: null, expected: null },
    { name: 'a 5 by 5 drag', from: [100, 100], to: [105, 105], expected: { x: 100, y: 100, w: 5, h: 5 } },
    { name: 'a drag 4 px wide', from: [100, 100], to: [104, 105], expected: null },
    { name: 'a drag 4 px high', from: [100, 100], to: [105, 104], expected: null },
    { name: 'a reversed drag', from: [100, 100], to: [50, 50], expected: { x: 50, y: 50, w: 50, h: 50 } },
    { name: 'a forward drag', from: [50, 50], to: [100, 100], expected: { x: 50, y: 50, w: 50, h: 50 } },
  ];
  for (const { name, from, to, expected } of dragCases) {
    it(`${name} ${expected ? 'selects' : 'selects nothing'}`, async (t) => {
      const { page, host } = await showCapture(t);
      if (to) await drag(page, from, to);
      else await page.mouse.click(...from);
      assert.deepEqual(await selectionOf(page, host), expected);
      assert.equal((await label(page)).shown, Boolean(expected));
      assert.equal((await box(page, '#toolbar')).visible, Boolean(expected));
      if (expected) assert.equal((await label(page)).text, `${expected.w} x ${expected.h}`);
    });
  }

  // A selection changed step by step, after an earlier capture of another size with a selection
  // of its own, leaves the dim layer exactly as a selection made at once on a fresh page.
  const atFactor1 = {};
  const atFactor15 = { width: 1200, height: 900, scale_factor: 1.5 };
  for (const { name, meta, earlier } of [
    { name: 'factor 1', meta: atFactor1, earlier: atFactor15 },
    { name: 'factor 1.5', meta: atFactor15, earlier: atFactor1 },
  ]) {
    it(`leaves nothing of earlier selections on the dim layer (${name})`, async (t) => {
      const dimLayer = (page) => page.evaluate(() => {
        const canvas = document.getElementById('overlayCanvas');
        const pixels = new Uint32Array(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data.buffer);
        let hash = 0x811c9dc5;
        for (let i = 0; i < pixels.length; i++) hash = Math.imul(hash ^ pixels[i], 16777619) >>> 0;
        return hash;
      });
      const atOnce = await showCapture(t, meta);
      await drag(atOnce.page, SEL_FROM, SEL_TO);

      const stepByStep = await showCapture(t, earlier);
      await drag(stepByStep.page, [60, 60], [500, 400]);
      await deliverCapture(stepByStep.page, stepByStep.host, screenshotMeta(meta));
      await drag(stepByStep.page, [420.5, 310.25], [700, 550]);  // dropped by the next press outside it
      await drag(stepByStep.page, SEL_FROM, [650, 520]);
      await drag(stepByStep.page, [649.5, 519.5], SEL_TO);  // its corner handle, back to the same size
      await drag(stepByStep.page, [200, 170], [333.3, 251.7]);  // moved away and back
      await drag(stepByStep.page, [333.3, 251.7], [200, 170]);

      assert.deepEqual(await selectionOf(stepByStep.page, stepByStep.host), await selectionOf(atOnce.page, atOnce.host));
      assert.equal(await dimLayer(stepByStep.page), await dimLayer(atOnce.page));
    });
  }

  it('takes presses of the left button only', async (t) => {
    const { page, host } = await showCapture(t);
    for (const button of ['right', 'middle']) {
      await page.mouse.move(400, 300);
      await page.mouse.down({ button });
      await page.mouse.move(500, 400, { steps: 2 });
      await page.mouse.up({ button });
    }
    assert.equal((await label(page)).shown, false);
    assert.equal(await selectionOf(page, host), null);

    // Another button pressed and released in the middle of a left drag does not end it.
    await page.mouse.move(...SEL_FROM);
    await page.mouse.down();
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await page.mouse.move(...SEL_TO, { steps: 2 });
    await page.mouse.up();
    assert.deepEqual(await selectionOf(page, host), { x: 100, y: 100, w: 200, h: 150 });

    // Nor does it draw.
    await page.click('#toolPen');
    await page.mouse.move(150, 150);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(200, 200, { steps: 2 });
    await page.mouse.up({ button: 'right' });
    assert.equal(await paintedCount(page), 0);
  });

  it('shows the size label above the selection, never above the page top', async (t) => {
    const { page } = await showCapture(t);
    await drag(page, [100, 100], [420, 300]);
    assert.deepEqual(await label(page), { shown: true, text: '320 x 200', left: 230, top: 78 });
    await drag(page, [500, 10], [600, 60]);
    assert.deepEqual(await label(page), { shown: true, text: '100 x 50', left: 520, top: 0 });
  });

  it('finds handles within 8 px of an edge, corners before sides', async (t) => {
    // Selection (100, 100)-(300, 500); the points stay clear of the bars beside it.
    const cases = [
      [[92, 450], 'ew-resize'], [[91, 450], 'crosshair'], [[108, 450], 'ew-resize'], [[109, 450], 'grab'],
      [[308, 450], 'ew-resize'], [[309, 450], 'crosshair'], [[292, 450], 'ew-resize'], [[291, 450], 'grab'],
      [[200, 92], 'ns-resize'], [[200, 91], 'crosshair'], [[200, 108], 'ns-resize'], [[200, 109], 'grab'],
      [[120, 508], 'ns-resize'], [[120, 509], 'crosshair'],
      [[92, 92], 'nwse-resize'], [[308, 92], 'nesw-resize'], [[92, 508], 'nesw-resize'], [[308, 508], 'nwse-resize'],
      [[91, 92], 'crosshair'],
    ];
    const { page } = await showCapture(t);
    await drag(page, [100, 100], [300, 500]);
    for (const [point, cursor] of cases) {
      await page.mouse.move(...point);
      assert.equal(await canvasCursor(page), cursor, `at ${point}`);
    }
  });

  it('grabs the nw corner at the top edge of a selection 10 px wide', async (t) => {
    const { page, host } = await showCapture(t);
    await drag(page, [100, 100], [110, 150]);
    await page.mouse.move(105, 100);
    assert.equal(await canvasCursor(page), 'nwse-resize');
    await drag(page, [105, 100], [90, 80]);
    assert.deepEqual(await selectionOf(page, host), { x: 90, y: 80, w: 20, h: 70 });
  });

  const gestureCases = [
    { name: 'a press 8 px inside the left edge resizes', from: [108, 175], path: [[60, 175]], expected: { x: 60, y: 100, w: 240, h: 150 } },
    { name: 'the se corner moves two edges', from: [300, 250], path: [[400, 300]], expected: { x: 100, y: 100, w: 300, h: 200 } },
    {
      name: 'the right edge flips over the left one and back',
      from: [300, 175],
      path: [[50, 175], [250, 175]],
      midway: { text: '50 x 150', left: 45 },
      expected: { x: 100, y: 100, w: 150, h: 150 },
    },
    { name: 'the top edge flips over the bottom one', from: [200, 100], path: [[200, 320]], expected: { x: 100, y: 250, w: 200, h: 70 } },
    { name: 'a press inside moves', from: [200, 175], path: [[250, 205]], expected: { x: 150, y: 130, w: 200, h: 150 } },
    { name: 'a move is not clamped to the screen', from: [200, 175], path: [[750, 175]], expected: { x: 650, y: 100, w: 200, h: 150 }, clipped: true },
  ];
  for (const { name, from, path, midway, expected, clipped } of gestureCases) {
    it(name, async (t) => {
      const { page, host } = await showSelection(t);
      await page.mouse.move(...from);
      await page.mouse.down();
      for (const [i, point] of path.entries()) {
        await page.mouse.move(...point, { steps: 2 });
        if (midway && i === 0) {
          const { text, left } = await label(page);
          assert.deepEqual({ text, left }, midway);
        }
      }
      await page.mouse.up();
      const image = await copiedImage(page, host);
      assert.deepEqual({ ...originOf(pixelAt(image, 0, 0)), w: image.width, h: image.height }, expected);
      assert.equal((await label(page)).text, `${expected.w} x ${expected.h}`);
      if (clipped) assert.equal(pixelAt(image, expected.w - 1, 0)[3], 0);
    });
  }

  it('undoes a resize that ends below 5 px, and gives no image while it is open', async (t) => {
    const { page, host } = await showSelection(t);
    await page.mouse.move(300, 175);
    await page.mouse.down();
    await page.mouse.move(102, 175, { steps: 2 });
    assert.equal((await label(page)).text, '2 x 150');
    await page.mouse.move(100, 175);
    assert.equal((await label(page)).shown, false);
    assert.equal(await copiedImage(page, host), null);

    await page.mouse.up();
    assert.deepEqual(await selectionOf(page, host), { x: 100, y: 100, w: 200, h: 150 });
    assert.deepEqual(await label(page), { shown: true, text: '200 x 150', left: 170, top: 78 });
    assert.equal((await box(page, '#toolbar')).left, 308);
  });

  const placementCases = [
    {
      name: 'beside the selection',
      from: [100, 100], to: [300, 250],
      expected: ({ tool, action }) => ({ toolbar: [308, 100], actionBar: [300 - action.width, 258] }),
    },
    {
      name: 'left of a selection that touches the right edge',
      from: [600, 100], to: [799, 250],
      expected: ({ tool, action }) => ({ toolbar: [600 - tool.width - 8, 100], actionBar: [799 - action.width, 258] }),
    },
    {
      name: 'inside a selection as wide as the screen',
      from: [0, 100], to: [799, 250],
      expected: ({ tool, action }) => ({ toolbar: [799 - tool.width - 8, 100], actionBar: [799 - action.width, 258] }),
    },
    {
      name: 'inside, against the bottom, for a selection that reaches safeBottom',
      meta: { safe_bottom: 500.0 }, from: [100, 300], to: [300, 480],
      expected: ({ tool, action }) => ({
        toolbar: [308, 500 - tool.height - 8],
        actionBar: [300 - action.width, 480 - action.height - 8],
      }),
    },
    {
      name: 'never above safeTop + 8',
      meta: { safe_top: 50.0 }, from: [100, 20], to: [300, 200],
      expected: ({ action }) => ({ toolbar: [308, 58], actionBar: [300 - action.width, 208] }),
    },
    {
      name: 'safeTop winning over safeBottom',
      meta: { safe_top: 50.0, safe_bottom: 300.0 }, from: [100, 100], to: [300, 200],
      expected: ({ action }) => ({ toolbar: [308, 58], actionBar: [300 - action.width, 208] }),
    },
    {
      name: 'within limits given in device pixels at dpr 1.5',
      meta: { width: 1200, height: 900, scale_factor: 1.5, safe_bottom: 900.0, safe_top: 75.0 },
      from: [100, 20], to: [300, 580],
      expected: ({ action }) => ({ toolbar: [308, 58], actionBar: [300 - action.width, 580 - action.height - 8] }),
    },
    {
      name: 'at least 8 px from the left edge',
      from: [2, 100], to: [40, 200],
      expected: () => ({ toolbar: [48, 100], actionBar: [8, 208] }),
    },
  ];
  for (const { name, meta, from, to, expected } of placementCases) {
    it(`places the bars ${name}`, async (t) => {
      const { page } = await showCapture(t, meta);
      await drag(page, from, to);
      const tool = await box(page, '#toolbar');
      const action = await box(page, '#actionBar');
      assert.ok(tool.visible && action.visible);
      assert.deepEqual({ toolbar: [tool.left, tool.top], actionBar: [action.left, action.top] },
        expected({ tool, action }));
    });
  }

  const releaseOverBarCases = [
    { name: 'move', press: [200, 175], back: [220, 195], expected: { x: 120, y: 120, w: 200, h: 150 } },
    { name: 'resize', press: [300, 250], back: [360, 290], expected: { x: 100, y: 100, w: 260, h: 190 } },
  ];
  for (const { name, press, back, expected } of releaseOverBarCases) {
    it(`keeps a ${name} going after a release over the palette`, async (t) => {
      const { page, host } = await showSelection(t);
      await page.click('#toolColor');
      const palette = await box(page, '#colorPicker');
      const overPalette = [palette.left + 10, palette.top + palette.height / 2];

      await page.mouse.move(...press);
      await page.mouse.down();
      await page.mouse.move(...overPalette, { steps: 2 });
      await page.mouse.up();
      await page.mouse.move(...back, { steps: 2 });
      assert.equal((await label(page)).text, `${expected.w} x ${expected.h}`);
      await page.mouse.down();
      await page.mouse.up();
      await page.mouse.move(back[0] + 30, back[1] + 30);
      assert.deepEqual(await selectionOf(page, host), expected);
    });
  }

  it('drops the selection and every drawing on a press outside, starting the next one', async (t) => {
    const { page, host } = await showSelection(t);
    await page.click('#toolPen');
    await drag(page, [150, 150], [250, 200]);
    await page.click('#toolPen');
    assert.ok(await paintedCount(page) > 0);

    await drag(page, [500, 400], [600, 500]);
    assert.equal(await paintedCount(page), 0);
    await page.keyboard.press('Control+z');
    assert.equal(await paintedCount(page), 0);
    assert.deepEqual(await selectionOf(page, host), { x: 500, y: 400, w: 100, h: 100 });
    assert.equal((await box(page, '#toolbar')).left, 608);
  });
});

// ---- drawing ----

describe('drawing', () => {
  // The engine hands over one move for all the positions the pointer passed while the page was
  // busy; the pen goes through each of them, while the stroke is drawn and once it is done.
  it('draws a pen stroke through every position merged into one move', async (t) => {
    const { page } = await showSelection(t);
    await page.click('#toolPen');
    await page.mouse.move(120, 120);
    await page.mouse.down();
    await page.evaluate(() => {
      const at = (x, y, more = {}) => new PointerEvent('pointermove',
        { clientX: x, clientY: y, buttons: 1, pointerType: 'mouse', isPrimary: true, bubbles: true, ...more });
      const merged = [at(280, 120), at(280, 230), at(120, 230)];
      document.getElementById('overlayCanvas').dispatchEvent(at(120, 230, { coalescedEvents: merged }));
    });
    const corners = [[200, 120], [280, 175], [200, 230]];
    for (const [x, y] of corners) assert.deepEqual(await annotationPixel(page, x, y), RED, `at ${x},${y} while drawn`);
    await page.mouse.up();
    for (const [x, y] of corners) assert.deepEqual(await annotationPixel(page, x, y), RED, `at ${x},${y} once done`);
    assert.deepEqual(await annotationPixel(page, 200, 175), [0, 0, 0, 0]);
  });

  it('toggles tools with their cursors and the brush outline', async (t) => {
    const { page } = await showSelection(t);
    const active = () => page.$$eval('.tool-btn.active', (els) => els.map((el) => el.id));

    await page.click('#toolRect');
    await page.mouse.move(500, 500);
    assert.deepEqual(await active(), ['toolRect']);
    assert.equal(await canvasCursor(page), 'crosshair');
    assert.deepEqual(await brush(page), { shown: true, width: 3 });

    await page.click('#toolText');
    await page.mouse.move(200, 200);
    assert.deepEqual(await active(), ['toolText']);
    assert.equal(await canvasCursor(page), 'text');
    assert.equal((await brush(page)).shown, false);

    await page.click('#toolText');
    assert.deepEqual(await active(), []);
    assert.equal(await canvasCursor(page), 'default');
    await page.mouse.move(210, 210);
    assert.equal((await brush(page)).shown, false);
  });

  it('places and toggles the palette, marks the picked colour and closes on a canvas click', async (t) => {
    const { page } = await showSelection(t);
    const palette = () => box(page, '#colorPicker');
    await page.click('#toolColor');
    const button = await page.$eval('#toolColor', (el) => el.getBoundingClientRect().toJSON());
    const shown = await palette();
    assert.deepEqual([shown.visible, shown.left, shown.top], [true, button.right + 8, button.top]);

    await page.click('.color-swatch[data-color="#ffeb3b"]');
    assert.equal((await palette()).visible, true);
    assert.deepEqual(await page.$$eval('.color-swatch.active', (els) => els.map((el) => el.dataset.color)), ['#ffeb3b']);
    assert.equal(await page.$eval('#toolColor', (el) => el.style.color), 'rgb(255, 235, 59)');

    await page.click('#toolColor');
    assert.equal((await palette()).visible, false);
    await page.click('#toolColor');
    await page.mouse.click(200, 175);
    assert.equal((await palette()).visible, false);
  });

  for (const { name, from, to, side } of [
    { name: 'beside a selection with room', from: SEL_FROM, to: SEL_TO, side: 'right' },
    { name: 'for a selection as wide as the screen', from: [0, 150], to: [799, 450], side: 'left' },
    { name: 'for a selection as large as the screen', from: [0, 0], to: [799, 599], side: 'left' },
  ]) {
    it(`opens the palette on the screen, clear of the tool bar, ${name}`, async (t) => {
      const { page } = await showCapture(t);
      await drag(page, from, to);
      await page.click('#toolColor');
      const rect = (selector) => page.$eval(selector, (el) => el.getBoundingClientRect().toJSON());
      const [palette, bar, button] = [await rect('#colorPicker'), await rect('#toolbar'), await rect('#toolColor')];
      assert.ok(palette.left >= 0 && palette.right <= VIEWPORT.width, `palette from ${palette.left} to ${palette.right}`);
      assert.ok(palette.top >= 0 && palette.bottom <= VIEWPORT.height, `palette from ${palette.top} to ${palette.bottom}`);
      assert.equal(palette.top, button.top, 'level with the colour button');
      if (side === 'right') assert.equal(palette.left, button.right + 8);
      else assert.equal(palette.right, bar.left - 8);
      // Its swatches take the clicks there.
      await page.click('.color-swatch[data-color="#2196f3"]');
      assert.equal(await page.$eval('#toolColor', (el) => el.style.color), 'rgb(33, 150, 243)');
    });
  }

  it('steps the width once per wheel event within 1 to 30, only with a tool', async (t) => {
    const { page } = await showSelection(t);
    await page.mouse.move(200, 175);
    await wheel(page, 5, -100);
    await page.click('#toolLine');
    await page.mouse.move(200, 175);
    assert.equal((await brush(page)).width, 3, 'no tool: no change');

    const steps = [
      { times: 1, deltaY: -500, width: 4 },
      { times: 30, deltaY: -1, width: 30 },
      { times: 1, deltaY: -100, width: 30 },
      { times: 1, deltaY: 0, deltaX: 100, width: 29 },
      { times: 1, deltaY: 3, width: 28 },
      { times: 40, deltaY: 100, width: 1 },
      { times: 1, deltaY: 100, width: 1 },
    ];
    for (const { times, deltaY, deltaX, width } of steps) {
      await wheel(page, times, deltaY, deltaX);
      assert.deepEqual(await brush(page), { shown: true, width }, `${times} x (${deltaX || 0}, ${deltaY})`);
    }
  });

  it('sizes arrow heads from the width and the length', async (t) => {
    const cases = [
      { length: 100, width: 3, head: 12 },
      { length: 100, width: 10, head: 30 },
      { length: 100, width: 13, head: 39 },
      { length: 100, width: 14, head: 40 },
      { length: 100, width: 30, head: 40 },
      { length: 300, width: 16, head: 40 },
      { length: 300, width: 20, head: 50 },
      { length: 300, width: 30, head: 75 },
      { length: 20, width: 3, head: 8 },
      { length: 20, width: 30, head: 8 },
    ];
    const { page } = await showSelection(t);
    await installDrawSpy(page);
    await page.click('#toolArrow');
    let width = 3;
    for (const { length, width: wanted, head } of cases) {
      await page.mouse.move(200, 175);
      await wheel(page, Math.abs(wanted - width), wanted > width ? -100 : 100);
      width = wanted;
      await drag(page, [120, 175], [120 + length, 175]);
      const fills = (await drawn(page)).filter((entry) => entry.op === 'fill');
      const [tip, corner, other] = fills.at(-1).points;
      assert.deepEqual(tip, [120 + length, 175]);
      assert.ok(Math.abs(Math.hypot(corner[0] - tip[0], corner[1] - tip[1]) - head) < 1e-9, `${length}/${wanted}`);
      assert.ok(Math.abs(Math.hypot(other[0] - tip[0], other[1] - tip[1]) - head) < 1e-9, `${length}/${wanted}`);
    }
  });

  it('draws thick arrows with a head that stands out from the shaft', async (t) => {
    const { page } = await showSelection(t);
    await page.click('#toolArrow');
    let width = 3;
    for (const wanted of [3, 14, 20, 30]) {
      await page.mouse.move(200, 175);
      await wheel(page, Math.abs(wanted - width), wanted > width ? -100 : 100);
      width = wanted;
      await page.keyboard.press('Control+z');
      await drag(page, [120, 175], [420, 175]);
      // The painted height of each column: the shaft's is the width, the head's widest must be twice that.
      const columns = await page.evaluate(() => {
        const { data, width: w, height: h } = document.getElementById('annotationCanvas').getContext('2d')
          .getImageData(120, 95, 301, 161);
        return Array.from({ length: w }, (_, x) => {
          let painted = 0;
          for (let y = 0; y < h; y++) if (data[(y * w + x) * 4 + 3] >= 128) painted++;
          return painted;
        });
      });
      const shaft = columns[60];
      const head = Math.max(...columns);
      assert.ok(Math.abs(shaft - wanted) <= 1, `width ${wanted}: shaft ${shaft}`);
      assert.ok(head >= 2 * wanted, `width ${wanted}: the head is ${head} px across`);
    }
  });

  for (const { name, press } of [{ name: 'move', press: [200, 175] }, { name: 'resize', press: [300, 250] }]) {
    it(`ends a ${name} left open by a release over a bar when a tool is chosen`, async (t) => {
      const { page } = await showSelection(t);
      await page.click('#toolColor');
      const palette = await box(page, '#colorPicker');
      await drag(page, press, [palette.left + 10, palette.top + palette.height / 2]);
      await page.click('#toolLine');
      const before = await label(page);
      await page.mouse.move(250, 200, { steps: 2 });
      assert.deepEqual(await label(page), before, 'the selection no longer follows the pointer');
    });
  }

  it('drops a stroke left open by a release over a bar when a tool is chosen', async (t) => {
    const { page } = await showSelection(t);
    await page.click('#toolLine');
    const rectButton = await page.$eval('#toolRect', (el) => el.getBoundingClientRect().toJSON());
    await drag(page, [150, 175], [rectButton.x + 10, rectButton.y + 10]);
    await page.click('#toolRect');
    assert.equal(await paintedCount(page), 0);
    await page.mouse.move(200, 200, { steps: 2 });
    assert.equal(await paintedCount(page), 0);
  });

  it('ignores a press outside the selection while a tool is active', async (t) => {
    const { page, host } = await showSelection(t);
    await page.click('#toolPen');
    await drag(page, [500, 400], [600, 500]);
    assert.equal(await paintedCount(page), 0);
    assert.deepEqual(await selectionOf(page, host), { x: 100, y: 100, w: 200, h: 150 });
    assert.equal((await box(page, '#toolbar')).visible, true);
  });

  it('previews a stroke while drawing and records even a press without movement', async (t) => {
    const { page } = await showSelection(t);
    await page.click('#toolLine');
    await drag(page, [120, 120], [280, 120], { release: false });
    assert.deepEqual(await annotationPixel(page, 200, 120), RED, 'preview');
    await page.mouse.up();
    assert.deepEqual(await annotationPixel(page, 200, 120), RED, 'committed');

    await page.mouse.click(200, 200);
    await page.keyboard.press('Control+z');
    assert.deepEqual(await annotationPixel(page, 200, 120), RED, 'the click was the last record');
    await page.keyboard.press('Control+z');
    assert.equal(await paintedCount(page), 0);
  });

  const textCases = [
    { name: 'blank text is not committed', typed: '   ', texts: [] },
    { name: 'empty text is not committed', typed: '', texts: [] },
    { name: 'leading spaces are kept', typed: '  Oi', texts: ['  Oi'] },
  ];
  for (const { name, typed, texts } of textCases) {
    it(`text box: ${name}`, async (t) => {
      const { page } = await showSelection(t);
      await installDrawSpy(page);
      const input = await openTextBox(page, [150, 200]);
      assert.equal(await input.evaluate((el) => el === document.activeElement), true);
      await page.keyboard.type(typed);
      await page.keyboard.press('Enter');
      assert.equal(await page.$('.text-input'), null);
      assert.deepEqual((await drawn(page)).filter((e) => e.op === 'text').map((e) => e.text), texts);
      assert.equal(await paintedCount(page) > 0, texts.length > 0);
    });
  }

  it('keeps the look of an open text box; the committed text takes the new colour and size', async (t) => {
    const { page } = await showSelection(t);
    await installDrawSpy(page);
    const input = await openTextBox(page, [150, 200]);
    const look = () => input.evaluate((el) => {
      const style = getComputedStyle(el);
      return [style.color, style.borderTopColor, style.fontSize, el.style.top];
    });
    const opened = await look();
    assert.deepEqual(opened, ['rgb(233, 69, 96)', 'rgb(233, 69, 96)', '16px', '190px']);
    assert.equal(await input.evaluate((el) => getComputedStyle(el).fontFamily), '"Segoe UI", sans-serif');

    await pickColor(page, '#2196f3');
    await page.mouse.move(250, 175);
    await wheel(page, 7, -100);
    assert.deepEqual(await look(), opened);

    await input.focus();
    await page.keyboard.type('Oi');
    await page.keyboard.press('Enter');
    const [text] = (await drawn(page)).filter((e) => e.op === 'text');
    assert.match(text.font, /^50px /);
    assert.equal(text.style, '#2196f3');
    const region = await canvasPixels(page, 'annotationCanvas', { x: 150, y: 150, w: 100, h: 60 });
    assert.ok(countPixels(region, (pixel) => sameColor(pixel, BLUE)) > 10);
  });

  for (const { width, text } of [
    { width: 3, text: 'abc' },
    { width: 10, text: 'abc' },
    { width: 3, text: 'uma frase bem mais comprida que cem pixels' },
    { width: 30, text: 'Olá' },
  ]) {
    it(`sizes the text box to its text: "${text}" at width ${width}`, async (t) => {
      const { page } = await showSelection(t);
      await page.click('#toolText');
      await page.mouse.move(150, 200);
      await wheel(page, Math.abs(width - 3), width > 3 ? -100 : 100);
      await page.mouse.click(150, 200);
      const input = await page.$('.text-input');
      const sizes = [];
      for (const letter of text) {
        await page.keyboard.type(letter);
        sizes.push(await input.evaluate((el) => {
          // The text's own width, as a span in the box's font lays it out.
          const probe = document.createElement('span');
          probe.style.font = el.style.font;
          probe.style.whiteSpace = 'pre';
          probe.textContent = el.value;
          document.body.appendChild(probe);
          const textWidth = probe.getBoundingClientRect().width;
          probe.remove();
          return { box: el.offsetWidth, textWidth, hidden: el.scrollWidth - el.clientWidth, scrolled: el.scrollLeft };
        }));
      }
      for (const [i, { box, textWidth, hidden, scrolled }] of sizes.entries()) {
        const typed = text.slice(0, i + 1);
        assert.ok(box >= 100, `"${typed}": at least 100 px (${box})`);
        assert.ok(box <= Math.max(100, textWidth + 6 * 2 + 2 + 8), `"${typed}": ${box} px for ${textWidth} px of text`);
        assert.deepEqual([hidden, scrolled], [0, 0], `"${typed}": the whole text shows`);
        if (i > 0) assert.ok(box >= sizes[i - 1].box, `"${typed}": the box does not shrink as letters come`);
      }
    });
  }

  it('discards an open text box on the first Escape and cancels on the second', async (t) => {
    const { page, host } = await showSelection(t);
    await openTextBox(page, [150, 200]);
    await page.keyboard.type('Oi');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.text-input'), null);
    assert.equal(await paintedCount(page), 0);
    assert.equal(await countCalls(host, 'selection_cancel'), 0);
    await page.keyboard.press('Escape');
    assert.equal(await countCalls(host, 'selection_cancel'), 1);
  });

  const escapeCases = [
    { name: 'before any selection', setup: async () => {} },
    { name: 'in the middle of a selection', setup: (page) => drag(page, [100, 100], [200, 200], { release: false }) },
    { name: 'with a selection done', setup: (page) => drag(page, SEL_FROM, SEL_TO) },
    { name: 'in the middle of a move', setup: async (page) => {
      await drag(page, SEL_FROM, SEL_TO);
      await drag(page, [200, 175], [250, 200], { release: false });
    } },
    { name: 'in the middle of a resize', setup: async (page) => {
      await drag(page, SEL_FROM, SEL_TO);
      await drag(page, [300, 250], [350, 300], { release: false });
    } },
    { name: 'in the middle of a stroke', setup: async (page) => {
      await drag(page, SEL_FROM, SEL_TO);
      await page.click('#toolPen');
      await drag(page, [150, 150], [200, 200], { release: false });
    } },
    { name: 'with an unfocused text box open', setup: async (page) => {
      await drag(page, SEL_FROM, SEL_TO);
      await openTextBox(page, [150, 200]);
      await page.click('#toolPen');
    } },
  ];
  for (const { name, setup } of escapeCases) {
    it(`cancels on Escape ${name}`, async (t) => {
      const { page, host } = await showCapture(t);
      await setup(page);
      await page.keyboard.press('Escape');
      assert.equal(await countCalls(host, 'selection_cancel'), 1);
      assert.equal(await page.$('.text-input'), null);
    });
  }

  const copyKeyCases = [
    { name: 'before a selection is done', setup: (page) => drag(page, [100, 100], [200, 200], { release: false }), copies: 0 },
    { name: 'while the text box has the focus', setup: (page) => openTextBox(page, [150, 200]), selected: true, copies: 0 },
    {
      name: 'while a text box is open elsewhere',
      setup: async (page) => { await openTextBox(page, [150, 200]); await page.click('#toolText'); },
      selected: true, copies: 0,
    },
    { name: 'with Shift held', key: 'Control+Shift+C', selected: true, copies: 0 },
    { name: 'with a selection done', selected: true, copies: 1 },
  ];
  for (const { name, setup, selected, key = 'Control+c', copies } of copyKeyCases) {
    it(`Ctrl+C ${copies ? 'copies' : 'does nothing'} ${name}, never by the web view's own copy`, async (t) => {
      const { page, host } = await showCapture(t);
      if (selected) await drag(page, SEL_FROM, SEL_TO);
      if (setup) await setup(page);
      await recordKeyDefaults(page);
      await page.keyboard.press(key);
      assert.equal(await countCalls(host, 'copy_image'), copies);
      assert.deepEqual(await keyDefaults(page), [{ key: key.split('+').at(-1), prevented: true }]);
    });
  }

  it('Ctrl+C pressed during the drag does nothing, though it reaches the page after the release', async (t) => {
    // The web view may hand a busy page the release before a key pressed earlier; each event
    // keeps the time it was made.
    const { page, host } = await showCapture(t);
    await drag(page, SEL_FROM, SEL_TO, { release: false });
    await page.evaluate(([x, y]) => {
      const key = new KeyboardEvent('keydown', { key: 'c', ctrlKey: true, bubbles: true, cancelable: true });
      while (performance.now() <= key.timeStamp + 1); // the release is made strictly later
      document.getElementById('overlayCanvas').dispatchEvent(
        new PointerEvent('pointerup', { button: 0, clientX: x, clientY: y, bubbles: true }));
      document.dispatchEvent(key);
    }, SEL_TO);
    assert.equal(await countCalls(host, 'copy_image'), 0);
    assert.notEqual(await copiedImage(page, host), null, 'a Ctrl+C made after the release copies');
  });

  // The other keys with which the web view itself would write the clipboard.
  for (const key of ['Control+x', 'Control+Insert', 'Shift+Delete']) {
    it(`refuses the web view's own clipboard action of ${key}, in a text box too`, async (t) => {
      const { page } = await showSelection(t);
      await recordKeyDefaults(page);
      await page.keyboard.press(key);
      await openTextBox(page, [150, 200]);
      await page.keyboard.type('abc');
      await page.keyboard.press(key);
      const pressed = key.split('+').at(-1);
      assert.deepEqual((await keyDefaults(page)).filter((seen) => seen.key === pressed),
        [{ key: pressed, prevented: true }, { key: pressed, prevented: true }]);
    });
  }

  it('undoes the last record, text included, and nothing when there is none', async (t) => {
    const { page } = await showSelection(t);
    await page.keyboard.press('Control+z');
    await openTextBox(page, [150, 200]);
    await page.keyboard.type('Oi');
    await page.keyboard.press('Enter');
    const textOnly = await paintedCount(page);
    assert.ok(textOnly > 0);
    await page.click('#toolLine');
    await drag(page, [120, 120], [280, 120]);
    assert.ok(await paintedCount(page) > textOnly);

    await page.click('#toolUndo');
    assert.equal(await paintedCount(page), textOnly);
    await page.keyboard.press('Control+z');
    assert.equal(await paintedCount(page), 0);
    await page.keyboard.press('Control+z');
    assert.equal(await paintedCount(page), 0);
  });
});

// ---- output ----

// Checks every pixel of an image cut at page (x, y) at dpr 1 against the capture,
// except those `drawnAt` claims for the drawings.
function assertCapturePixels(image, x, y, drawnAt = () => false) {
  for (let iy = 0; iy < image.height; iy++) {
    for (let ix = 0; ix < image.width; ix++) {
      if (drawnAt(x + ix, y + iy)) continue;
      const actual = pixelAt(image, ix, iy);
      const expected = fixturePixel(x + ix, y + iy);
      if (!sameColor(actual, expected)) {
        assert.fail(`pixel (${ix}, ${iy}) is ${actual}, capture has ${expected}`);
      }
    }
  }
}

// The outline of the rectangle (150, 150)-(250, 200), 3 px wide, with a margin for smoothing.
function nearRectOutline(x, y) {
  const inOuter = x >= 146 && x <= 253 && y >= 146 && y <= 203;
  const inInner = x >= 154 && x <= 245 && y >= 154 && y <= 195;
  return inOuter && !inInner;
}

describe('output', () => {
  const buttons = [
    { button: '#btnUpload', command: 'upload_image' },
    { button: '#btnCopy', command: 'copy_image' },
    { button: '#btnSave', command: 'save_image' },
  ];
  for (const { button, command } of buttons) {
    it(`${command} gets the capture under the selection with the drawings`, async (t) => {
      const { page, host } = await showSelection(t);
      await page.click('#toolRect');
      await drag(page, [150, 150], [250, 200]);
      await page.click(button);
      await page.click(button);

      const calls = await host.calls(command);
      assert.equal(calls.length, 2, 'every click sends again');
      const image = decodeDataUrl(calls[0].args.dataUrl);
      assert.deepEqual([image.width, image.height], [200, 150]);
      assertCapturePixels(image, 100, 100, nearRectOutline);
      for (const [x, y] of [[150, 175], [249, 175], [200, 150], [200, 199]]) {
        assert.deepEqual(pixelAt(image, x - 100, y - 100), RED, `outline at (${x}, ${y})`);
      }
    });
  }

  it('commits an open text box before the image is made', async (t) => {
    const { page, host } = await showSelection(t);
    await openTextBox(page, [120, 200]);
    await page.keyboard.type('Oi');
    await page.click('#btnUpload');
    assert.equal(await page.$('.text-input'), null);
    const image = decodeDataUrl((await host.calls('upload_image'))[0].args.dataUrl);
    let changed = 0;
    for (let y = 0; y < image.height; y++) {
      for (let x = 0; x < image.width; x++) {
        if (!sameColor(pixelAt(image, x, y), fixturePixel(100 + x, 100 + y))) changed++;
      }
    }
    assert.ok(changed > 10, `${changed} pixels of text`);
  });

  it('cuts off strokes outside the selection and leaves drawings in place when it moves', async (t) => {
    const { page, host } = await showSelection(t);
    await page.click('#toolLine');
    await drag(page, [200, 175], [450, 175]);
    assert.deepEqual(await annotationPixel(page, 400, 175), RED, 'shown over the dimmed area');
    const image = await copiedImage(page, host);
    assert.deepEqual([image.width, image.height], [200, 150]);
    assert.deepEqual(pixelAt(image, 199, 75), RED);

    await page.click('#toolLine');
    await drag(page, [150, 130], [250, 180]);
    assert.deepEqual(await annotationPixel(page, 400, 175), RED, 'the drawing stayed');
    const moved = await copiedImage(page, host);
    assert.deepEqual([moved.width, moved.height], [200, 150]);
    const onLine = (x, y) => x >= 195 && y >= 171 && y <= 178;
    assertCapturePixels(moved, 200, 150, onLine);
    assert.deepEqual(pixelAt(moved, 0, 25), RED);
    assert.deepEqual(pixelAt(moved, 199, 25), RED);
  });

  it('cuts a selection at x = 10.3 with dpr 1.5 from device column 15', async (t) => {
    const { page, host } = await showCapture(t, { width: 1200, height: 900, scale_factor: 1.5 });
    await drag(page, [10.3, 20], [60.3, 60]);
    const image = await copiedImage(page, host);
    assert.deepEqual([image.width, image.height], [75, 60]);
    assert.deepEqual(originOf(pixelAt(image, 0, 0)), { x: 15, y: 30 });
    assert.deepEqual(pixelAt(image, 74, 59), fixturePixel(89, 89));
  });

  const offCaptureCases = [
    { name: 'partly', pointer: [-40, 175], expected: { transparentColumns: 140 } },
    { name: 'wholly', pointer: [-300, 175], expected: { transparentColumns: 200 } },
  ];
  for (const { name, pointer, expected } of offCaptureCases) {
    it(`gives transparent pixels where the selection lies ${name} off the capture`, async (t) => {
      const { page, host } = await showSelection(t);
      // A held button keeps delivering moves outside the window; send them as the page gets them.
      await page.mouse.move(200, 175);
      await page.mouse.down();
      await page.$eval('#overlayCanvas', (canvas, [x, y]) => {
        canvas.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: y, bubbles: true }));
        canvas.dispatchEvent(new PointerEvent('pointerup', { clientX: x, clientY: y, bubbles: true }));
      }, pointer);
      await page.mouse.up();

      const image = await copiedImage(page, host);
      assert.deepEqual([image.width, image.height], [200, 150]);
      for (let y = 0; y < 150; y += 7) {
        for (let x = 0; x < 200; x++) {
          const transparent = x < expected.transparentColumns;
          assert.deepEqual(pixelAt(image, x, y), transparent ? [0, 0, 0, 0] : fixturePixel(x - expected.transparentColumns, y + 100));
        }
      }
    });
  }

  it('leaves the page as it was when the output commands fail', async (t) => {
    const { page, host } = await showSelection(t);
    for (const command of ['upload_image', 'copy_image', 'save_image']) {
      await host.answer(command, { error: 'Upload falhou' });
    }
    for (const button of ['#btnUpload', '#btnCopy', '#btnSave']) await page.click(button);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.deepEqual(host.console.filter((line) => line.type === 'pageerror' || /Uncaught/.test(line.text)), []);
    assert.equal((await box(page, '#actionBar')).visible, true);
    assert.deepEqual(await selectionOf(page, host), { x: 100, y: 100, w: 200, h: 150 });
  });

  it('cancels from the close button without an image', async (t) => {
    const { page, host } = await showSelection(t);
    await page.click('#btnClose');
    const calls = await host.calls('selection_cancel');
    assert.equal(calls.length, 1);
    assert.equal(calls[0].args, undefined);
  });
});
