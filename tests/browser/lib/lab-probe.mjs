// What the lab page must show under a page policy with a style nonce, in
// Chromium and in the Linux window alike: the sprite pinned out of sight,
// every icon drawn from it, the nonce'd block and the kit's style sheet
// applied, nothing refused. PROBE is the body of an async function run in
// the page.
import assert from 'node:assert/strict';

export const PROBE = `
  const sprite = document.querySelector('svg[data-kit-icons]');
  const cs = sprite && getComputedStyle(sprite);
  const icons = [...document.querySelectorAll('[data-component="Comp_Icon"]')];
  const drawn = icons.filter((el) => {
    const r = el.querySelector('use')?.getBoundingClientRect();
    return r && (r.width > 0 || r.height > 0); // a line has no height
  });
  const root = getComputedStyle(document.documentElement);
  const primary = document.querySelector('[data-component="Comp_Button"][data-variant="primary"][data-student]');
  const pcs = primary && getComputedStyle(primary);
  return {
    spriteFirst: document.body.firstElementChild === sprite,
    sprite: cs && { position: cs.position, width: cs.width, height: cs.height, overflow: cs.overflow },
    icons: icons.length,
    drawn: drawn.length,
    nonceBlock: root.getPropertyValue('--lab-nonce').trim(),
    token: root.getPropertyValue('--color-primary').trim().toLowerCase(),
    primary: pcs && { background: pcs.backgroundColor, minHeight: parseFloat(pcs.minHeight) || primary.getBoundingClientRect().height },
    blocked: window.labCsp,
  };
`;

// A style attribute in inserted markup: refused when the policy is in force.
export const CONTROL = `
  const box = document.createElement('div');
  box.innerHTML = '<i style="display:block;width:7px"></i>';
  document.body.append(box);
  const width = box.firstElementChild.getBoundingClientRect().width;
  box.remove();
  return width;
`;

export function assertProbe(found) {
  assert.deepEqual(found.sprite, { position: 'fixed', width: '0px', height: '0px', overflow: 'hidden' });
  assert.ok(found.spriteFirst, 'the sprite opens the body');
  assert.ok(found.icons > 10, `icons on the page: ${found.icons}`);
  assert.equal(found.drawn, found.icons, 'every icon finds its drawing in the sprite');
  assert.equal(found.nonceBlock, 'on', "the nonce'd style block applies");
  assert.equal(found.token, '#4f46e5', 'the design tokens are on the root');
  assert.deepEqual(found.primary, { background: 'rgb(79, 70, 229)', minHeight: found.primary?.minHeight }, 'a primary button wears its colour');
  assert.ok(found.primary.minHeight >= 48, `a student button is at least 48 px tall: ${found.primary.minHeight}`);
  assert.deepEqual(found.blocked, []);
}
