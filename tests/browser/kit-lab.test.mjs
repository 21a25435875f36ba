// The kit lab in Debian's Chromium: what needs a real layout engine (menu
// placement, tooltip gaps, the toast beside an element, wall snap, focus
// trapping, palette keys). One browser and one lab build for the whole run.
//   node --test tests/browser/
import { after, describe } from 'node:test';
import { closeLab } from './lib/lab.mjs';
import { buttonCases } from './cases/button.mjs';
import { focusCases } from './cases/focus.mjs';
import { keyCases } from './cases/keys.mjs';
import { menuCases } from './cases/menu.mjs';
import { pageCases } from './cases/page.mjs';
import { tipCases } from './cases/tips.mjs';
import { toastCases } from './cases/toast.mjs';
import { wallCases } from './cases/wall.mjs';

describe('kit lab in Chromium', { concurrency: true }, () => {
  // The browser and the build start with the first test; when they cannot
  // (no Chromium, a broken build) every test fails with that error.
  after(closeLab);
  pageCases();
  buttonCases();
  menuCases();
  tipCases();
  toastCases();
  wallCases();
  focusCases();
  keyCases();
});
