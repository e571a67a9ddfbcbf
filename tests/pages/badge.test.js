'use strict';
// The status badge page, driven in headless Chromium with a scripted host.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { pagesUnderTest } = require('./harness');

const PAGE = '/windows/upload-badge.html';
// The window: the badge's 160 by 40 place with room around it for the shadow and a longer text.
const VIEWPORT = { width: 236, height: 76 };

// What the user sees of the badge.
function readLook(page) {
  return page.evaluate(() => {
    const style = (id) => getComputedStyle(document.getElementById(id));
    return {
      done: document.body.classList.contains('done'),
      spinner: style('spinner').display,
      spinnerTurns: style('spinner').animationName,
      check: style('check').display,
      cross: style('cross').display,
      text: document.getElementById('text').textContent,
      border: getComputedStyle(document.getElementById('badge'), '::before').borderTopColor,
      background: style('badge').backgroundColor,
    };
  });
}

const WAITING_BORDER = 'rgba(1, 241, 164, 0.3)';
const DONE_BORDER = 'rgba(1, 241, 164, 0.5)';
const FAILED_BORDER = 'rgba(233, 69, 96, 0.5)';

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
        cross: 'none',
        text: 'Upando...',
        border: WAITING_BORDER,
        background: 'rgb(20, 20, 30)',
      });
      assert.deepEqual(await host.calls(), [{ name: 'listen:upload-done' }, { name: 'listen:show-success' }]);
      const refusedOrFailed = host.console.filter((line) => line.type === 'pageerror' || /Refused to/.test(line.text));
      assert.deepEqual(refusedOrFailed, [], 'the page ran under its policy without errors');
    } finally {
      await close();
    }
  });

  for (const [payload, text, mark, border] of [
    [true, 'Link copiado!', 'check', DONE_BORDER],
    [false, 'Erro no upload', 'cross', FAILED_BORDER],
  ]) {
    it(`upload-done ${payload} gives the ${mark} with "${text}"`, async () => {
      const { page, host, close } = await open();
      try {
        assert.equal(await host.emit('upload-done', payload), 1);
        const look = await readLook(page);
        assert.deepEqual(
          { done: look.done, spinner: look.spinner, check: look.check, cross: look.cross, text: look.text,
            border: look.border },
          { done: true, spinner: 'none', check: mark === 'check' ? 'block' : 'none',
            cross: mark === 'cross' ? 'block' : 'none', text, border },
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
      assert.deepEqual([look.done, look.check, look.cross, look.text], [true, 'none', 'block', 'Erro no upload']);

      await host.emit('show-success', 'Imagem salva!');
      look = await readLook(page);
      assert.deepEqual([look.check, look.cross, look.border], ['block', 'none', DONE_BORDER]);
    } finally {
      await close();
    }
  });

  // Each message on one line with the box's padding at both ends, and the box with its shadow inside
  // the window; the box's right edge and top stay where the badge's place puts them.
  for (const [event, payload, text] of [
    ['show-success', 'Imagem copiada!', 'Imagem copiada!'],
    ['show-success', 'Imagem salva!', 'Imagem salva!'],
    ['upload-done', true, 'Link copiado!'],
    ['upload-done', false, 'Erro no upload'],
  ]) {
    it(`"${text}" stays on one line inside the box, and the box and its shadow inside the window`, async () => {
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
          const shown = [...document.querySelectorAll('.check, .cross')].find((el) => getComputedStyle(el).display !== 'none');
          return {
            oneLine: text.getBoundingClientRect().height < lineHeight,
            mark: shown.getBoundingClientRect().width,
            right: badge.right,
            top: badge.top,
            textRoom: badge.right - text.getBoundingClientRect().right,
            markRoom: shown.getBoundingClientRect().left - badge.left,
            left: badge.left,
            bottom: badge.bottom,
          };
        });
        assert.deepEqual(
          { oneLine: box.oneLine, mark: box.mark, right: box.right, top: box.top },
          { oneLine: true, mark: 16, right: 220, top: 12 },
        );
        // 16 px of padding and the 1 px border at each end.
        assert.ok(box.textRoom >= 17, `"${text}" ends ${box.textRoom} px from the box's right edge`);
        assert.equal(box.markRoom, 17);
        // The shadow, 0 4px 16px, reaches 16 px beyond the box at the sides and 20 px below it.
        assert.ok(box.left >= 16 && box.bottom + 20 <= VIEWPORT.height, `the box at ${box.left}..${box.bottom}`);
      } finally {
        await close();
      }
    });
  }
});
