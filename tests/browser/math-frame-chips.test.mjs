// The formula editor frame's chips and the unsaved formula view in Debian's
// Chromium, on a student's board engine with a scripted formula module: the
// chips read their names and send their variants, the keys move between
// them and the key field, and the unsaved view's "Đặt lại", "Bỏ" and
// "Nghe" do what they say.
//   node --test tests/browser/math-frame-chips.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeLab, openLab } from './lib/lab.mjs';

async function openSection(t) {
  const page = await openLab(t, 'math-frame-chips');
  await page.waitForSelector('[data-lab-section="math-frame-chips"][data-ready="true"]');
  return page;
}

const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.className ?? null);
const lastCommand = (page) => page.evaluate(() => window.mathChipsLab.commands().at(-1));

describe('formula frame chips and unsaved formulas in Chromium', { concurrency: 2 }, () => {
  after(closeLab);

  it('the chips of a structure: names, pressed state, commands and keys', async (t) => {
    const page = await openSection(t);
    const chips = [
      { id: 'frac', kind: 'frac', selected: true },
      { id: 'mixed', kind: 'frac', selected: false },
      { id: 'div', kind: 'frac', selected: false },
      { id: 'unwrap', kind: 'frac', selected: false },
      { id: 'calc_col', kind: 'calc', selected: false },
    ];
    assert.equal(await page.evaluate((c) => window.mathChipsLab.open(c), chips), true);
    const row = page.getByRole('toolbar', { name: 'Đổi dạng' });
    await row.waitFor();
    const seen = await row.getByRole('button').evaluateAll((bs) => bs.map((b) => [b.textContent, b.getAttribute('aria-label'), b.getAttribute('aria-pressed')]));
    assert.deepEqual(seen, [
      ['a/b', 'Phân số', 'true'],
      ['a b/c', 'Hỗn số', 'false'],
      ['a : b', 'Phép chia', 'false'],
      ['Gỡ phân số', 'Gỡ phân số', null],
    ]);
    await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));

    const CASES = [
      { chip: 'Hỗn số', sent: { cmd: 'variant', id: 'mixed' } },
      { chip: 'Phép chia', sent: { cmd: 'variant', id: 'div' } },
      { chip: 'Gỡ phân số', sent: { cmd: 'unwrap' } },
    ];
    for (const c of CASES) {
      await row.getByRole('button', { name: c.chip }).click();
      assert.deepEqual(await lastCommand(page), c.sent, c.chip);
      // Every chip hands the focus back to the key field.
      await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));
    }

    // Alt+ArrowDown: into the row; Tab walks it and wraps to the key field; Escape goes back.
    await page.keyboard.press('Alt+ArrowDown');
    assert.equal(await focused(page), 'Phân số');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));
    await page.keyboard.press('Alt+ArrowDown');
    for (const name of ['Hỗn số', 'Phép chia', 'Gỡ phân số']) {
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), name);
    }
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));
    // Enter on a focused chip presses it.
    await page.keyboard.press('Alt+ArrowDown');
    await page.keyboard.press('Enter');
    assert.deepEqual(await lastCommand(page), { cmd: 'variant', id: 'frac' });
    assert.deepEqual(page.problems, []);
  });

  it('"Đặt lại" asks for the formula again, "Bỏ" drops it and hands the focus to the formula tool', async (t) => {
    const page = await openSection(t);
    await page.evaluate(() =>
      window.mathChipsLab.unsaved(
        [
          { id: 'u-gone', reason: 'gone', latex: 'x+1' },
          { id: 'u-page', reason: 'page', latex: 'y+2' },
        ],
        7,
        'G6_12',
      ),
    );
    const gone = page.locator('[data-math-unsaved="u-gone"]');
    const moved = page.locator('[data-math-unsaved="u-page"]');
    await gone.getByText('Công thức này vừa bị xoá').waitFor();
    await moved.getByText('Trang đã đổi — đặt lại ở trang này').waitFor();
    assert.deepEqual(await gone.getByRole('button').allTextContents(), ['Đặt lại', 'Bỏ']);

    await gone.getByRole('button', { name: 'Đặt lại' }).click();
    await moved.getByRole('button', { name: 'Bỏ' }).click();
    await moved.waitFor({ state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.mathChipsLab.acts()), [
      ['u-gone', 'again'],
      ['u-page', 'drop'],
    ]);
    await page.waitForFunction(() => document.activeElement?.getAttribute('data-tool') === 'math');
    assert.deepEqual(page.problems, []);
  });

  it('"Nghe" reads the sentence aloud for the youngest level once a Vietnamese voice is there', async (t) => {
    const page = await openSection(t);
    // The device's speech engine, its voices arriving after the page opened.
    await page.evaluate(() => {
      const listeners = new Set();
      const synth = {
        voices: [],
        spoken: [],
        getVoices: () => synth.voices,
        speak: (u) => synth.spoken.push([u.text, u.lang]),
        cancel: () => {},
        addEventListener: (_, f) => listeners.add(f),
        removeEventListener: (_, f) => listeners.delete(f),
        arrive: (lang) => {
          synth.voices = [{ lang, name: lang }];
          for (const f of listeners) f();
        },
      };
      Object.defineProperty(window, 'speechSynthesis', { configurable: true, value: synth });
      // Chromium's own utterance takes only its own voice objects.
      window.SpeechSynthesisUtterance = class {
        constructor(text) {
          this.text = text;
        }
      };
      window.fakeSynth = synth;
    });
    await page.evaluate(() => window.mathChipsLab.unsaved([{ id: 'u-kid', reason: 'noperm', latex: '2+3' }], 2, 'G1_2'));
    const view = page.locator('[data-math-unsaved="u-kid"]');
    const sentence = 'Chưa được viết lên bảng — phép tính tự lên khi giáo viên cho viết';
    await view.getByText(sentence).waitFor();
    // A young child gets no buttons, and no "Nghe" before the device has a voice.
    assert.equal(await view.getByRole('button').count(), 0);
    await page.evaluate(() => window.fakeSynth.arrive('vi-VN'));
    await view.getByRole('button', { name: 'Nghe' }).click();
    assert.deepEqual(await page.evaluate(() => window.fakeSynth.spoken), [[sentence, 'vi-VN']]);
    assert.deepEqual(page.problems, []);
  });
});
