'use strict';
// The status badge page, driven in headless Chromium with a scripted host.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { pagesUnderTest } = require('./harness');

const PAGE = '/windows/upload-badge.html';
const VIEWPORT = { width: 160, height: 40 };

// What the user sees of the badge.
function readLook(page) {
  return page.evaluate(() => {
    const style = (id) => getComputedStyle(document.getElementById(id));
    return {
      done: document.body.classList.contains('done'),
      spinner: style('spinner').display,
      spinnerTurns: style('spinner').animationName,
      check: style('check').display,
      text: document.getElementById('text').textContent,
      border: style('badge').borderTopColor,
      background: style('badge').backgroundColor,
    };
  });
}

const WAITING_BORDER = 'rgba(1, 241, 164, 0.3)';
const DONE_BORDER = 'rgba(1, 241, 164, 0.5)';

describe('status badge page', () => {
  const pages = pagesUnderTest();
  const open = () => pages.open(PAGE, { viewport: VIEWPORT });

  it('shows the spinner and "Upando..." at load and listens for both events in order', async () => {
    const { page, host, close } = await open();
    try {
      assert.deepEqual(await readLook(page), {
        done: false,
        spinner: 'block',
        spinnerTurns: 'spin',
        check: 'none',
        text: 'Upando...',
        border: WAITING_BORDER,
        background: 'rgba(20, 20, 30, 0.92)',
      });
      assert.deepEqual(await host.calls(), [{ name: 'listen:upload-done' }, { name: 'listen:show-success' }]);
      const refusedOrFailed = host.console.filter((line) => line.type === 'pageerror' || /Refused to/.test(line.text));
      assert.deepEqual(refusedOrFailed, [], 'the page ran under its policy without errors');
    } finally {
      await close();
    }
  });

  for (const [payload, text] of [[true, 'Link copiado!'], [false, 'Erro no upload']]) {
    it(`upload-done ${payload} gives the tick with "${text}"`, async () => {
      const { page, host, close } = await open();
      try {
        assert.equal(await host.emit('upload-done', payload), 1);
        const look = await readLook(page);
        assert.deepEqual(
          { done: look.done, spinner: look.spinner, check: look.check, text: look.text, border: look.border },
          { done: true, spinner: 'none', check: 'block', text, border: DONE_BORDER },
        );
      } finally {
        await close();
      }
    });
  }

  it('show-success shows its message as text, and a later event replaces it', async () => {
    const { page, host, close } = await open();
    try {
      await host.emit('show-success', 'Imagem salva!');
      let look = await readLook(page);
      assert.deepEqual([look.done, look.spinner, look.check, look.text], [true, 'none', 'block', 'Imagem salva!']);

      await host.emit('show-success', '<b>Imagem copiada!</b>');
      look = await readLook(page);
      assert.equal(look.text, '<b>Imagem copiada!</b>');
      assert.equal(await page.locator('#text b').count(), 0, 'the message is text, not markup');

      await host.emit('upload-done', false);
      look = await readLook(page);
      assert.deepEqual([look.done, look.check, look.text], [true, 'block', 'Erro no upload']);
    } finally {
      await close();
    }
  });

  // The window is 160 by 40: a message that wraps puts its second line outside it.
  for (const [event, payload, text] of [
    ['show-success', 'Imagem copiada!', 'Imagem copiada!'],
    ['show-success', 'Imagem salva!', 'Imagem salva!'],
    ['upload-done', true, 'Link copiado!'],
    ['upload-done', false, 'Erro no upload'],
  ]) {
    it(`"${text}" stays on one line inside the window`, async () => {
      const { page, host, close } = await open();
      try {
        await host.emit(event, payload);
        const box = await page.evaluate(async () => {
          await document.fonts.ready;
          await Promise.all(document.getAnimations().filter((a) => a.effect.getTiming().iterations !== Infinity)
            .map((a) => a.finished));
          const text = document.getElementById('text');
          const lineHeight = parseFloat(getComputedStyle(text).fontSize) * 1.5;
          const badge = document.getElementById('badge').getBoundingClientRect();
          const tick = document.getElementById('check').getBoundingClientRect().width;
          return { oneLine: text.getBoundingClientRect().height < lineHeight, tick, right: badge.right, bottom: badge.bottom };
        });
        assert.deepEqual(box, { oneLine: true, tick: 16, right: 160, bottom: box.bottom });
        assert.ok(box.bottom <= 40, `the badge ends at ${box.bottom}, inside the window`);
      } finally {
        await close();
      }
    });
  }
});
