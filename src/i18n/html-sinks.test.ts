import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { htmlSinks, type HtmlSink } from './html-sinks';

const root = join(import.meta.dirname, '..', '..');

// Markup written on purpose from code that holds no text: path relative to the
// repository, sink, and why it is safe. Keep this list short.
const allowed: { file: string; sink: string; why: string }[] = [];

function sources(dir: string): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules' || name === 'generated') continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...sources(path));
    else if (/\.(ts|tsx)$/.test(name) && !/^html-sinks\./.test(name)) out.push(path);
  }
  return out;
}

function everySink(): HtmlSink[] {
  const dirs = [join(root, 'src'), ...readdirSync(join(root, 'packages')).map((p) => join(root, 'packages', p, 'src'))];
  return dirs
    .filter((d) => statSync(d, { throwIfNoEntry: false })?.isDirectory())
    .flatMap(sources)
    .flatMap((path) => htmlSinks(relative(root, path), readFileSync(path, 'utf8')));
}

describe('markup written from code', () => {
  const sinks = everySink();

  it('never carries a text or an interpolated name', () => {
    expect(sinks.filter((s) => s.fromText).map((s) => `${s.file}:${s.line} ${s.sink} ${s.value}`)).toEqual([]);
  });

  it('never uses dangerouslySetInnerHTML outside the list of known non-text uses', () => {
    const unknown = sinks.filter(
      (s) => s.sink === 'dangerouslySetInnerHTML' && !allowed.some((a) => a.file === s.file && a.sink === s.sink),
    );
    expect(unknown.map((s) => `${s.file}:${s.line}`)).toEqual([]);
  });
});

describe('htmlSinks', () => {
  it.each<[string, string, Partial<HtmlSink>[]]>([
    ['a lookup in JSX', '<p dangerouslySetInnerHTML={{ __html: t("mathBoxHint") }} />', [{ sink: 'dangerouslySetInnerHTML', fromText: true, line: 1 }]],
    [
      'a lookup over several lines',
      'const x = 1;\n<p\n  dangerouslySetInnerHTML={{\n    __html: roomT(\n      "hint",\n    ),\n  }}\n/>',
      [{ line: 3, fromText: true }],
    ],
    ['a name in a template', 'el.innerHTML = `<b>${name}</b>`;', [{ sink: 'innerHTML', fromText: true }]],
    ['a lookup added on', 'el.innerHTML += i18n.t("x");', [{ fromText: true }]],
    ['a lookup inserted', "el.insertAdjacentHTML('beforeend', tr('x'));", [{ sink: 'insertAdjacentHTML', fromText: true }]],
    ['fixed markup', 'host.innerHTML = SPRITE;', [{ sink: 'innerHTML', fromText: false, value: '= SPRITE' }]],
    ['a read', 'if (el.innerHTML === "") return;', []],
    ['a comment', '// never set innerHTML = t("x") here', []],
    ['text content', 'el.textContent = t("x");', []],
  ])('%s', (_, source, expected) => {
    const got = htmlSinks('f.tsx', source);
    expect(got).toHaveLength(expected.length);
    expected.forEach((e, i) => expect(got[i]).toMatchObject(e));
  });
});
