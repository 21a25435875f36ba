import { describe, expect, it } from 'vitest';
import { onSwitched, type NoticePorts } from './room-notices';
import type { AfterClass } from './after-leave-store';

function ports(otherTab?: boolean) {
  const noted: Partial<AfterClass> = {};
  const shown: string[] = [];
  const p: NoticePorts = {
    setNotice: (k) => void shown.push(k),
    note: (info) => void Object.assign(noted, info),
    ...(otherTab === undefined ? {} : { otherTab: () => otherTab }),
  };
  return { p, noted, shown };
}

describe('the switched notice', () => {
  it.each([
    ['a newer tab of this browser took the class', true, 'iPad của An', { deviceLabel: 'iPad của An', otherTab: true }],
    ['another device took it', false, 'iPad của An', { deviceLabel: 'iPad của An', otherTab: false }],
    ['no label: the one known stays', false, null, { otherTab: false }],
    ['no tab watch at all', undefined, undefined, { otherTab: false }],
  ] as const)('%s', (_name, otherTab, label, note) => {
    const r = ports(otherTab);
    onSwitched(r.p, label);
    expect(r.noted).toEqual(note);
    expect(r.shown).toEqual(['switched']);
  });
});
