// What a finished screen must hold, measured by Chromium's own layout: its
// class names have rules, its icons exist, no text spills out of its box or
// is cut, no two controls lie on each other, and Tab reaches every control
// with the one focus ring.

// The tokens' focus ring: --focus-width of --color-focus.
export const RING = { width: '3px', color: 'rgb(61, 53, 196)' };

/** In the page: names of what fails under `root`, one function per rule. */
function pageChecks() {
  const visibleBox = (el) => {
    for (let e = el; e && e !== document.documentElement; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0 || s.clipPath !== 'none') return false;
      const r = e.getBoundingClientRect();
      if (e !== el && s.overflow !== 'visible' && (r.width <= 1 || r.height <= 1)) return false;
    }
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  const describe = (el) => {
    const text = (el.getAttribute('aria-label') || el.textContent || '').trim().replace(/\s+/g, ' ').slice(0, 40);
    return `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''} “${text}”`;
  };
  const scope = (root) => {
    const modal = document.querySelector('[aria-modal="true"]');
    return modal ?? document.querySelector(root) ?? document.body;
  };
  const INTERACTIVE =
    'a[href], button, input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"]), [role="button"], [role="link"], [role="tab"], [role="radio"], [role="checkbox"], [role="menuitem"]';
  const controls = (box) => [...box.querySelectorAll(INTERACTIVE)].filter((el) => !el.disabled && visibleBox(el));

  function selectors() {
    const out = [];
    const walk = (rules) => {
      for (const r of rules) {
        if (r.selectorText) out.push(r.selectorText);
        if (r.cssRules) walk(r.cssRules);
      }
    };
    for (const sheet of document.styleSheets) {
      try {
        walk(sheet.cssRules);
      } catch {
        // A sheet of another origin cannot be read; the app has none.
      }
    }
    return out.join('\n');
  }

  return {
    /** The root's own class and every element with a class: some rule names one of them. */
    unstyled(root) {
      const all = selectors();
      const named = (cls) => new RegExp(`\\.${CSS.escape(cls).replace(/[\\^$.*+?()[\]{}|]/g, '\\$&')}(?![\\w-])`).test(all);
      const componentStyled = (el) => {
        const c = el.getAttribute('data-component');
        return !!c && all.includes(`[data-component="${c}"]`);
      };
      const top = document.querySelector(root);
      if (!top) return [`no ${root} on the page`];
      const bad = [];
      const rootClass = [...top.classList][0];
      if (!rootClass || !named(rootClass)) bad.push(`the root ${root} (${rootClass ?? 'no class'}) has no rules`);
      for (const el of [top, ...top.querySelectorAll('[class]')]) {
        // The router marks the link of the current route "active"; the bar styles aria-current.
        const list = [...el.classList].filter((c) => !(c === 'active' && el.tagName === 'A'));
        if (list.length === 0) continue;
        if (!list.some(named) && !componentStyled(el)) bad.push(describe(el));
      }
      return [...new Set(bad)];
    },

    /** Icons whose drawing is not in the sprite. */
    missingIcons() {
      return [...document.querySelectorAll('use')]
        .map((u) => u.getAttribute('href') ?? u.getAttribute('xlink:href') ?? '')
        .filter((h) => h.startsWith('#') && !document.getElementById(h.slice(1)));
    },

    /** Text outside its block's box, or cut by a clipping box, and a page wider than the window. */
    overflows(root) {
      const bad = [];
      if (document.scrollingElement.scrollWidth > innerWidth) bad.push(`the page is ${document.scrollingElement.scrollWidth} px wide in ${innerWidth}`);
      const box = scope(root);
      const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        if (!n.textContent.trim()) continue;
        const el = n.parentElement;
        if (!el || !visibleBox(el) || el.closest('svg, canvas, video, script, style')) continue;
        const range = document.createRange();
        range.selectNodeContents(n);
        const t = range.getBoundingClientRect();
        if (t.width === 0 || t.height === 0) continue;
        // Cut on purpose with an ellipsis, or clamped to lines: allowed there only.
        let ellipsis = false;
        let clamped = false;
        let block = el;
        for (let e = el; e && e !== document.body; e = e.parentElement) {
          const s = getComputedStyle(e);
          if (s.textOverflow === 'ellipsis') ellipsis = true;
          if (s.webkitLineClamp && s.webkitLineClamp !== 'none') clamped = true;
          if (block === el && s.display === 'inline') block = e.parentElement;
        }
        while (block && getComputedStyle(block).display.startsWith('inline') && block.parentElement) block = block.parentElement;
        const b = block.getBoundingClientRect();
        const where = `${describe(block)}: “${n.textContent.trim().slice(0, 30)}”`;
        if (!ellipsis && (t.left < b.left - 1 || t.right > b.right + 1)) bad.push(`${where} runs out sideways`);
        if (!clamped && (t.top < b.top - 1 || t.bottom > b.bottom + 1)) bad.push(`${where} runs out of its height`);
        for (let e = block.parentElement; e && e !== document.documentElement; e = e.parentElement) {
          const s = getComputedStyle(e);
          if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
          const c = e.getBoundingClientRect();
          if (!clamped && (t.top < c.top - 1 || t.bottom > c.bottom + 1) && s.overflowY !== 'auto' && s.overflowY !== 'scroll') bad.push(`${where} is cut by ${describe(e)}`);
          break;
        }
      }
      return [...new Set(bad)];
    },

    /** Pairs of visible controls that cover each other (neither holds the other). */
    overlaps(root) {
      const list = controls(scope(root));
      const bad = [];
      for (let i = 0; i < list.length; i++) {
        for (let j = i + 1; j < list.length; j++) {
          const a = list[i];
          const b = list[j];
          if (a.contains(b) || b.contains(a)) continue;
          const p = a.getBoundingClientRect();
          const q = b.getBoundingClientRect();
          const w = Math.min(p.right, q.right) - Math.max(p.left, q.left);
          const h = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
          if (w > 1 && h > 1) bad.push(`${describe(a)} and ${describe(b)}`);
        }
      }
      return bad;
    },

    /**
     * Marks the stops Tab should reach and names them. A toolbar's buttons
     * (one in the Tab order, the others reached by the arrow keys) and the
     * radios of one group share their group's one stop.
     */
    markControls(root) {
      const stops = [];
      const group = new Map();
      for (const el of controls(scope(root))) {
        let key = null;
        if (el.matches('input[type="radio"][name]')) key = `radio:${el.name}`;
        else if (el.closest('[role="toolbar"]')) key = el.closest('[role="toolbar"]');
        else if (el.getAttribute('tabindex') === '-1') continue;
        if (key !== null && group.has(key)) {
          el.setAttribute('data-tab-want', String(group.get(key)));
          continue;
        }
        if (key !== null) group.set(key, stops.length);
        el.setAttribute('data-tab-want', String(stops.length));
        stops.push(describe(el));
      }
      return stops;
    },

    /** The focused control: its mark and whether the ring around it is the tokens' and in view. */
    focused(ring) {
      const el = document.activeElement;
      if (!el || el === document.body) return null;
      // A field draws the ring on its box for the input inside.
      let holder = null;
      for (let e = el, up = 0; e && up < 3; e = e.parentElement, up++) {
        const s = getComputedStyle(e);
        if (s.outlineStyle !== 'none' && s.outlineWidth !== '0px') {
          holder = e;
          break;
        }
      }
      let ok = false;
      let why = 'no ring';
      if (holder) {
        const s = getComputedStyle(holder);
        ok = s.outlineStyle === 'solid' && s.outlineWidth === ring.width && s.outlineColor === ring.color;
        why = ok ? '' : `ring ${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}`;
        if (ok) {
          // The ring is drawn outside the box by its offset; an ancestor that clips must leave it in view.
          const grow = Math.max(0, parseFloat(s.outlineOffset) + parseFloat(s.outlineWidth));
          const r = holder.getBoundingClientRect();
          for (let e = holder.parentElement; e && e !== document.documentElement; e = e.parentElement) {
            const cs = getComputedStyle(e);
            if (cs.overflowX === 'visible' && cs.overflowY === 'visible') continue;
            const c = e.getBoundingClientRect();
            if (r.left - grow < c.left - 1 || r.right + grow > c.right + 1 || r.top - grow < c.top - 1 || r.bottom + grow > c.bottom + 1) {
              // A scrolling list may hide part of a control scrolled away; only a control in view counts.
              if (cs.overflowY === 'auto' || cs.overflowY === 'scroll') continue;
              ok = false;
              why = `ring cut by ${describe(e)}`;
            }
            break;
          }
        }
      }
      return { mark: el.getAttribute('data-tab-want'), name: describe(el), ok, why };
    },
  };
}

// Sent as source text: the page's policy allows no eval of its own.
const run = (page, name, ...args) => page.evaluate(`(${pageChecks.toString()})()[${JSON.stringify(name)}](...${JSON.stringify(args)})`);

export const unstyledClasses = (page, root) => run(page, 'unstyled', root);
export const missingIcons = (page) => run(page, 'missingIcons');
export const textOverflows = (page, root) => run(page, 'overflows', root);
export const controlOverlaps = (page, root) => run(page, 'overlaps', root);

/**
 * Presses Tab until every control under `root` (or the open dialog) had the
 * focus, twice round at most; gives the controls never reached and the
 * focused controls without the tokens' ring.
 */
export async function tabWalk(page, root) {
  const wanted = await run(page, 'markControls', root);
  const seen = new Set();
  const ringless = [];
  for (let i = 0; i < 2 * wanted.length + 6 && seen.size < wanted.length; i++) {
    await page.keyboard.press('Tab');
    const f = await run(page, 'focused', RING);
    if (!f) continue;
    if (f.mark !== null) seen.add(Number(f.mark));
    if (!f.ok) ringless.push(`${f.name}: ${f.why}`);
  }
  return { unreached: wanted.filter((_, i) => !seen.has(i)), ringless: [...new Set(ringless)] };
}
