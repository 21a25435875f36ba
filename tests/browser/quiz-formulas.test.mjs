// A quiz question full of formulas in Chromium against the test school
// server: the prompt and its choices draw every formula as a picture by the
// formula engine (equal ones each), each with its spoken form for screen
// readers, once the engine has loaded; a short answer typed as a formula is
// previewed as one.
//   node --test tests/browser/quiz-formulas.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const t = (text) => ({ text, math: null });
const m = (math) => ({ text: null, math });
const FORMULAS = ['\\frac{1}{2}', 'x^{2}+1', '\\sqrt{9}', '3\\times4', '\\frac{a}{b}', 'a^{10}'];
// 36 formulas in the prompt (each formula six times), one in each of 4 choices.
const PROMPT = Array.from({ length: 36 }, (_, i) => [m(FORMULAS[i % FORMULAS.length]), t(i % 6 === 5 ? '\n' : ', ')]).flat();
const CHOICES = ['\\frac{2}{4}', '\\frac{1}{3}', '0{,}5', '\\frac{1}{2}'].map((f, i) => ({ runs: [m(f)], correct: i === 0 }));

describe('formulas in a quiz question', () => {
  it('draws 40 formulas in the prompt and the choices, each with its spoken form', async (ctx) => {
    const { page, errors } = await inClass(browser, app, ctx);
    await app.control(`room/${SESSION}/quiz-run`, { action: 'start', limitS: 600, items: [{ kind: 'SINGLE', prompt: PROMPT, choices: CHOICES }] });
    const card = page.locator('[data-part="quiz-layer"] [data-quiz-screen="answering"] .qz-card');
    await card.waitFor({ timeout: 20_000 });
    // Drawn once the engine is in: a canvas each, none left as text.
    await page.waitForFunction(() => document.querySelectorAll('.qz-card .mt-math[data-laid-out] canvas').length === 40, null, { timeout: 20_000 });
    const chips = await card.locator('.mt-math').evaluateAll((els) =>
      els.map((e) => {
        const c = e.querySelector('canvas');
        return { math: e.dataset.math, w: c.width, h: c.height, hidden: c.getAttribute('aria-hidden'), spoken: e.querySelector('.mt-spoken')?.textContent ?? '' };
      }),
    );
    assert.equal(chips.length, 40);
    assert.deepEqual(
      chips.filter((c) => c.w <= 2 || c.h <= 2 || c.hidden !== 'true' || !c.spoken.trim()),
      [],
      'every formula laid out, its canvas hidden from screen readers and its spoken form beside it',
    );
    assert.deepEqual(chips.slice(0, 6).map((c) => c.math), FORMULAS);
    // The room speaks Vietnamese.
    assert.match(chips[0].spoken, /phân số/);
    assert.equal(await card.locator('.qz-choice .mt-math').count(), 4);
    assert.deepEqual(errors, []);
  });

  it('previews a short answer typed as a formula as the formula it reads as', async (ctx) => {
    const { page, errors } = await inClass(browser, app, ctx);
    await app.control(`room/${SESSION}/quiz-run`, { action: 'start', limitS: 600, items: [{ kind: 'SHORT', prompt: [t('Một nửa là '), m('\\frac{□}{2}')], shortAnswers: ['1/2'] }] });
    const field = page.locator('[data-part="quiz-layer"] [data-quiz-screen="answering"] .qz-field');
    await field.waitFor({ timeout: 20_000 });
    await field.fill('1/2 + x^10');
    const preview = page.locator('.qz-preview .mt-math[data-laid-out]');
    await preview.waitFor({ timeout: 20_000 });
    assert.match(await preview.getAttribute('data-math'), /^\\frac\{1\}\{2\}\s*\+\s*x\^\{10\}$/);
    assert.deepEqual(errors, []);
  });
});
