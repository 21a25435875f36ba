import { describe, expect, it } from 'vitest';
import type { MathUnsavedReason } from '../mathedit';
import { unsavedActions, unsavedText } from './unsaved';

describe('unsaved formula view', () => {
  it.each<[MathUnsavedReason, boolean, boolean, string, string[]]>([
    ['noperm', true, true, 'unsaved_kidNoperm', []],
    ['toolarge', true, true, 'unsaved_kidOther', []],
    ['invalid', true, false, 'unsaved_invalid', ['fix', 'drop']],
    ['invalid', false, false, 'unsaved_invalid_teacher', ['fix', 'drop']],
    ['noperm', true, false, 'unsaved_noperm', ['drop']],
    ['toolarge', true, false, 'unsaved_toolarge', ['fix', 'drop']],
    ['closed', true, false, 'unsaved_closed', ['drop']],
    ['gone', true, false, 'unsaved_gone', ['again', 'drop']],
    ['page', true, false, 'unsaved_page', ['again', 'drop']],
  ])('%s (student %s, kid %s)', (reason, student, kid, text, acts) => {
    expect(unsavedText({ reason }, student, kid)).toBe(text);
    expect(unsavedActions({ reason }, kid)).toEqual(acts);
  });
});
