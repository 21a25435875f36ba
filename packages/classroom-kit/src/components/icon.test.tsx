// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { Icon, mountIconSprite } from './icon';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { ICON_NAMES, spriteMarkup } from './icon-sprite';
import { ALERT_ICONS } from './alert';

afterEach(cleanup);

/** Path and text of every source file of the app and of this package, tests and generated code left out. */
function sources(): [string, string][] {
  const out: [string, string][] = [];
  const walk = (dir: string): void => {
    for (const f of readdirSync(dir)) {
      const p = join(dir, f);
      if (statSync(p).isDirectory()) {
        if (f !== 'generated' && f !== 'node_modules') walk(p);
      } else if (/\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f)) {
        out.push([p, readFileSync(p, 'utf8')]);
      }
    }
  };
  for (const r of ['../../../../src', '..']) walk(join(import.meta.dirname, r));
  return out;
}

describe('icon sprite', () => {
  it('has no style attribute in its markup (refused under a style nonce)', () => {
    expect(spriteMarkup()).not.toMatch(/\sstyle\s*=/i);
  });

  it('mounts once, first in the body, pinned out of sight through the style object', () => {
    document.body.innerHTML = '<div id="root"></div>';
    const svg = mountIconSprite();
    expect(mountIconSprite()).toBe(svg);
    expect(document.querySelectorAll('svg[data-kit-icons]')).toHaveLength(1);
    expect(document.body.firstElementChild).toBe(svg);
    expect([svg.style.position, svg.style.width, svg.style.height, svg.style.overflow]).toEqual(['fixed', '0px', '0px', 'hidden']);
  });

  it('draws every icon a screen names', () => {
    const named = new Set<string>();
    for (const [, src] of sources()) for (const m of src.matchAll(/['"`](ph-[a-z-]+)['"`]/g)) named.add(m[1]!);
    expect(named.size).toBeGreaterThan(10);
    expect([...named].filter((n) => !ICON_NAMES.includes(n))).toEqual([]);
  });

  // A name without the sprite's prefix ("arrow-left", "star") is a drawing that does not exist.
  it('draws every name an icon element or an icon property is given', () => {
    const given = new Map<string, string>();
    const literals = (expr: string) =>
      [...expr.replace(/[!=]==?\s*(['"`])[^'"`]*\1/g, '').matchAll(/['"`]([^'"`]+)['"`]/g)].map((m) => m[1]!);
    for (const [p, src] of sources()) {
      const exprs = [
        ...[...src.matchAll(/<Icon\b[^>]*?\bname=("[^"]*"|\{[^}]*\})/g)].map((m) => m[1]!),
        ...[...src.matchAll(/\bicon=("[^"]*"|\{[^}]*\})/g)].map((m) => m[1]!),
        ...[...src.matchAll(/\bicon:\s*(['"][^'"]*['"])/g)].map((m) => m[1]!),
      ];
      for (const e of exprs) for (const name of literals(e)) given.set(name, p);
    }
    expect(given.size).toBeGreaterThan(10);
    expect([...given].filter(([n]) => !ICON_NAMES.includes(n)).map(([n, p]) => `${n} in ${p}`)).toEqual([]);
  });

  it('draws every icon the alerts use', () => {
    const svg = mountIconSprite();
    for (const name of Object.values(ALERT_ICONS)) expect(svg.querySelector(`symbol[id="${name}"]`)).not.toBeNull();
  });

  it('an icon points into the sprite and hides from assistive technology', () => {
    const { container } = render(<Icon name="ph-info" small />);
    const icon = container.querySelector('svg')!;
    expect(icon.getAttribute('aria-hidden')).toBe('true');
    expect(icon.dataset.size).toBe('sm');
    expect(icon.querySelector('use')?.getAttribute('href')).toBe('#ph-info');
  });
});
