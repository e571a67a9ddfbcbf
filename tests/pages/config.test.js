'use strict';
// The settings page, driven in headless Chromium with a scripted host. Page time stands still
// unless a test moves it, so the close after a save is observed at its due time.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { pagesUnderTest } = require('./harness');

const PAGE = '/windows/config.html';
const SITE_NAME = 'vistrel.example';
const BOXES = ['copyLink', 'showNotif', 'agentMode', 'startWithWindows'];
const DEFAULTS = {
  hotkey: 'PrintScreen',
  copyLinkAfterUpload: true,
  showNotification: true,
  imageFormat: 'png',
  agentMode: false,
  startWithWindows: false,
};

const pages = pagesUnderTest({ pageValues: { __HOST_SITE_NAME__: SITE_NAME } });

async function openSettings(answers = {}, viewport = undefined) {
  const opened = await pages.open(PAGE, {
    viewport,
    answers: { get_config: { value: DEFAULTS }, get_version: { value: '1.2.0' }, ...answers },
    beforeLoad: async (page) => {
      await page.clock.install({ time: 0 });
      await page.clock.pauseAt(1000);
    },
  });
  await opened.page.waitForFunction(() => document.readyState === 'complete');
  await settle(opened.page);
  return opened;
}

// Lets the answers already given reach the page.
async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)));
}

function boxStates(page) {
  return page.evaluate((ids) => ids.map((id) => document.getElementById(id).checked), BOXES);
}

function statusShown(page) {
  return page.locator('#status').isVisible();
}

async function closes(host) {
  return (await host.calls('window:close')).length;
}

// Error lines of the page's own making; a missing image or icon is the server's business.
function errorLines(host) {
  return host.console.filter((line) => (line.type === 'error' || line.type === 'pageerror')
    && !line.text.startsWith('Failed to load resource'));
}

describe('loading', () => {
  const cases = [
    { name: 'stored defaults', config: DEFAULTS, boxes: [true, true, false, false] },
    {
      name: 'every setting turned',
      config: { ...DEFAULTS, copyLinkAfterUpload: false, showNotification: false, agentMode: true, startWithWindows: true },
      boxes: [false, false, true, true],
    },
    { name: 'no keys at all', config: {}, boxes: [true, true, false, false] },
    {
      name: 'values that are not booleans',
      config: { copyLinkAfterUpload: 0, showNotification: null, agentMode: 'true', startWithWindows: 1 },
      boxes: [true, true, false, false],
    },
  ];
  for (const { name, config, boxes } of cases) {
    it(`sets the four boxes from get_config: ${name}`, async () => {
      const { page, host, close } = await openSettings({ get_config: { value: config } });
      assert.deepEqual(await boxStates(page), boxes);
      assert.deepEqual(errorLines(host), []);
      await close();
    });
  }

  it('shows the content of the page, the version answered and the site name', async () => {
    const { page, host, close } = await openSettings({ get_version: { value: '7.8.9' } });
    assert.equal(await page.title(), 'Configurações - Vistrel');
    assert.equal(await page.locator('html').getAttribute('lang'), 'pt-BR');
    assert.deepEqual(await page.locator('label').allTextContents(), [
      'Copiar link após upload',
      'Mostrar notificações',
      'Modo Agent — copia URL direta da imagem (.png/.jpg)',
      'Iniciar com o sistema',
    ]);
    assert.deepEqual(await page.locator('button').allTextContents(), ['Cancelar', 'Salvar']);
    assert.equal(await page.locator('#appVersion').textContent(), 'v7.8.9');
    assert.equal(await page.locator('#siteLink').textContent(), SITE_NAME);
    assert.equal(await page.locator('#siteLink').getAttribute('href'), null);
    assert.equal(await statusShown(page), false);
    assert.deepEqual((await host.calls()).map((call) => call.name), ['get_config', 'get_version']);
    await close();
  });

  it('keeps the markup when get_config and get_version fail, without a trace', async () => {
    const { page, host, close } = await openSettings({
      get_config: { error: 'settings unreadable' },
      get_version: { error: 'no version' },
    });
    assert.deepEqual(await boxStates(page), [false, false, false, false]);
    assert.equal(await page.locator('#appVersion').textContent(), 'v1.2.0');
    assert.deepEqual(errorLines(host), []);
    await close();
  });

  it('takes the look of the product', async () => {
    const { page, close } = await openSettings();
    const look = await page.evaluate(() => {
      const style = (selector, ...properties) => {
        const computed = getComputedStyle(document.querySelector(selector));
        return properties.map((property) => computed.getPropertyValue(property));
      };
      return {
        body: style('body', 'background-color', 'padding-top', 'font-family'),
        agentRow: style('.option-agent', 'border-top-color'),
        agentLabel: style('.option-agent label', 'color'),
        otherLabel: style('label[for="copyLink"]', 'color'),
        save: style('#btnSave', 'color', 'border-top-color'),
        checkbox: style('#copyLink', 'accent-color'),
        footerBottom: document.querySelector('.footer').getBoundingClientRect().bottom,
        viewportBottom: window.innerHeight - 20,
      };
    });
    assert.deepEqual(look.body, ['rgb(10, 10, 15)', '20px', 'system-ui, sans-serif']);
    assert.deepEqual(look.agentRow, ['rgba(1, 241, 164, 0.12)']);
    assert.deepEqual(look.agentLabel, ['rgba(255, 255, 255, 0.8)']);
    assert.deepEqual(look.otherLabel, ['rgba(255, 255, 255, 0.7)']);
    assert.deepEqual(look.save, ['rgb(1, 241, 164)', 'rgba(1, 241, 164, 0.25)']);
    assert.deepEqual(look.checkbox, ['rgb(1, 241, 164)']);
    assert.equal(look.footerBottom, look.viewportBottom);
    await close();
  });
});

describe('the window of 380 by 380 px', () => {
  const WINDOW = { width: 380, height: 380 };

  // Elements with text or a box of their own that stick out of the window, by id, class or tag.
  function outside(page) {
    return page.evaluate(() => Array.from(document.body.querySelectorAll('*'))
      .filter((el) => getComputedStyle(el).display !== 'none' && el.getClientRects().length > 0)
      .filter((el) => {
        const box = el.getBoundingClientRect();
        return box.top < 0 || box.left < 0 || box.bottom > window.innerHeight || box.right > window.innerWidth;
      })
      .map((el) => el.id || el.className || el.tagName));
  }

  it('shows every line whole, the wrapped agent label and the status line included', async () => {
    const { page, close } = await openSettings({ save_config: { value: { success: true } } }, WINDOW);
    const agentLines = await page.$eval('label[for="agentMode"]', (el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return new Set(Array.from(range.getClientRects(), (rect) => Math.round(rect.top))).size;
    });
    assert.equal(agentLines, 2, 'the agent-mode label was meant to wrap at this width');
    assert.deepEqual(await outside(page), []);
    await page.click('#btnSave');
    await settle(page);
    assert.equal(await statusShown(page), true);
    assert.deepEqual(await outside(page), []);
    await close();
  });
});

describe('saving', () => {
  it('sends exactly the four boxes, in order, as they stand', async () => {
    const { page, host, close } = await openSettings();
    await page.click('label[for="copyLink"]');
    await page.click('label[for="startWithWindows"]');
    await page.click('#btnSave');
    await settle(page);
    const saves = await host.calls('save_config');
    assert.equal(saves.length, 1);
    assert.deepEqual(Object.keys(saves[0].args), ['data']);
    assert.deepEqual(Object.entries(saves[0].args.data), [
      ['copyLinkAfterUpload', false],
      ['showNotification', true],
      ['agentMode', false],
      ['startWithWindows', true],
    ]);
    await close();
  });

  it('stores every setting as false when get_config failed', async () => {
    const { page, host, close } = await openSettings({ get_config: { error: 'settings unreadable' } });
    await page.click('#btnSave');
    await settle(page);
    const [save] = await host.calls('save_config');
    assert.deepEqual(save.args.data, {
      copyLinkAfterUpload: false,
      showNotification: false,
      agentMode: false,
      startWithWindows: false,
    });
    await close();
  });

  it('shows the status line and closes the window 800 ms later', async () => {
    const { page, host, close } = await openSettings({ save_config: { value: { success: true } } });
    await page.click('#btnSave');
    await settle(page);
    assert.equal(await statusShown(page), true);
    assert.equal(await page.locator('#status').textContent(), 'Configurações salvas!');
    await page.clock.runFor(799);
    assert.equal(await closes(host), 0);
    await page.clock.runFor(1);
    assert.equal(await closes(host), 1);
    await close();
  });

  it('saves twice on two clicks and closes once, when the first close is due', async () => {
    const { page, host, close } = await openSettings({ save_config: { value: { success: true } } });
    await page.click('#btnSave');
    await settle(page);
    await page.clock.runFor(500);
    await page.click('label[for="agentMode"]');
    await page.click('#btnSave');
    await settle(page);
    const saves = await host.calls('save_config');
    assert.deepEqual(saves.map((save) => save.args.data.agentMode), [false, true]);
    await page.clock.runFor(300);
    assert.equal(await closes(host), 1);
    await page.clock.runFor(2000);
    assert.equal(await closes(host), 1);
    await close();
  });

  it('leaves the window open with the choices and writes one console line on failure', async () => {
    const { page, host, close } = await openSettings({ save_config: { error: 'Not a directory' } });
    await page.click('label[for="showNotif"]');
    await page.click('#btnSave');
    await settle(page);
    await page.clock.runFor(2000);
    assert.equal(await closes(host), 0);
    assert.equal(await statusShown(page), false);
    assert.deepEqual(await boxStates(page), [true, false, false, false]);
    assert.deepEqual(errorLines(host), [{ type: 'error', text: 'Erro ao salvar: Not a directory' }]);
    await close();
  });
});

describe('leaving and the site link', () => {
  it('"Cancelar" closes at once and saves nothing', async () => {
    const { page, host, close } = await openSettings();
    await page.click('label[for="agentMode"]');
    await page.click('label[for="copyLink"]');
    await page.click('#btnCancel');
    await settle(page);
    assert.equal(await closes(host), 1);
    assert.deepEqual(await host.calls('save_config'), []);
    await close();
  });

  for (const [name, answer] of [['opened', { value: null }], ['failing', { error: 'no handler for the URL' }]]) {
    it(`the site link asks for the site and never navigates (${name})`, async () => {
      const { page, host, close } = await openSettings({ open_site: answer });
      const address = page.url();
      let navigations = 0;
      page.on('framenavigated', () => navigations++);
      await page.click('#siteLink');
      await settle(page);
      assert.equal((await host.calls('open_site')).length, 1);
      assert.equal(page.url(), address);
      assert.equal(navigations, 0);
      assert.deepEqual(errorLines(host), []);
      assert.equal(await statusShown(page), false);
      await close();
    });
  }
});
