import { describe, expect, it } from 'vitest';
import { checkPair, checkTable, flatten, variablesOf } from './check';
import { kitTables, type KitNamespace } from './tables';

const namespaces: KitNamespace[] = ['room', 'records', 'review'];

describe('kit tables', () => {
  it.each(namespaces)('%s has the same keys and variables in English as in Vietnamese', (ns) => {
    expect(checkPair(ns, kitTables.vi[ns], kitTables.en[ns], 'en')).toEqual([]);
  });

  it.each(namespaces.flatMap((ns) => (['vi', 'en'] as const).map((lang) => [ns, lang] as const)))(
    '%s (%s): no empty text, plural pairs whole, every variant beside its plain key',
    (ns, lang) => {
      expect(checkTable(`${ns}.${lang}`, kitTables[lang][ns])).toEqual([]);
    },
  );

  it('keeps kit keys flat and in lower camel case', () => {
    const bad = namespaces.flatMap((ns) =>
      Object.keys(kitTables.vi[ns]).filter((k) => !/^[a-z][A-Za-z0-9]*(_[A-Za-z0-9]+)*$/.test(k)),
    );
    expect(bad).toEqual([]);
  });

  it('reads the same in both plural forms in Vietnamese', () => {
    const differ = namespaces.flatMap((ns) => {
      const t = kitTables.vi[ns];
      return Object.keys(t)
        .filter((k) => k.endsWith('_one'))
        .filter((k) => t[k] !== t[k.replace(/_one$/, '_other')]);
    });
    expect(differ).toEqual([]);
  });
});

describe('table checks', () => {
  it.each([
    ['{{name}} and {{ count }}', ['count', 'name']],
    ['{{n}}/{{m}} · {{n}}', ['m', 'n']],
    ['{{value, number}}', ['value']],
    ['no variables {here}', []],
  ])('variables of %j', (text, names) => {
    expect(variablesOf(text)).toEqual(names);
  });

  it.each<[string, Record<string, string>, string[]]>([
    ['an empty text', { a: ' ' }, ['t: a is empty']],
    ['a lone plural half', { n_one: '{{count}}' }, ['t: n_one has no n_other']],
    ['a lone other half', { n_other: '{{count}}' }, ['t: n_other has no n_one']],
    ['a level variant without its plain key', { leaveQ_g12: 'x' }, ['t: leaveQ_g12 has no plain key leaveQ']],
    ['a band variant without its plain key', { hint_kid: 'x', hintApp: 'y' }, ['t: hint_kid has no plain key hint']],
    ['an audience variant without its plain key', { x_teacher: 'x' }, ['t: x_teacher has no plain key x']],
    ['a plural variant whose plain key is a plural', { s_one: 'a', s_other: 'b', s_g12_one: 'c', s_g12_other: 'd' }, []],
    ['variants beside their plain key', { q: 'a', q_g12: 'b', q_g612: 'c', q_kid: 'd', q_student: 'e' }, []],
    ['an underscore that is no variant', { mathBoxIssue_stray_amp: 'x' }, []],
  ])('finds %s', (_, table, problems) => {
    expect(checkTable('t', table)).toEqual(problems);
  });

  it('finds keys missing on either side and variables that differ', () => {
    const vi = { a: '{{who}} đã vào', b: 'B', c: '{{n}}' };
    const en = { a: '{{name}} joined', c: '{{n}}', d: 'D' };
    expect(checkPair('t', vi, en, 'en')).toEqual([
      't: a interpolates {who} but en {name}',
      't: b missing in en',
      't: d only in en',
    ]);
  });

  it('flattens nested tables to dotted keys, lists by index', () => {
    expect(flatten({ a: 'x', b: { c: 'y', d: ['p', 'q'] } })).toEqual({ a: 'x', 'b.c': 'y', 'b.d.0': 'p', 'b.d.1': 'q' });
  });
});
