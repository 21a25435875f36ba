// The rules of one's own first password, shown while typing. The server
// checks them again; these only spare a round trip.

import type { AccountKind } from '../api';
import { containsName, familyName, lastName } from './names';
import { clipPerson } from '@moravine/classroom-kit/logic/clip-text';

export type RuleId = 'length' | 'mix' | 'names' | 'slip';

export interface PasswordRule {
  id: RuleId;
  passed: boolean;
  /** Keys in the s16 table: what the rule says, and how to fix it. */
  label: string;
  fix: string;
  params?: Record<string, string>;
}

const codePoints = (s: string): number => Array.from(s).length;

/** A student's rules unless the account is known to be an adult's. */
export function isStudentRules(kind: AccountKind | null): boolean {
  return kind === null || kind === 'STUDENT';
}

export function passwordRules(
  kind: AccountKind | null,
  fullName: string,
  value: string,
  slip: string,
): PasswordRule[] {
  const slipRule: PasswordRule = {
    id: 'slip',
    passed: value !== '' && value !== slip,
    label: 's16.ruleSlip',
    fix: 's16.fixSlip',
  };
  if (isStudentRules(kind)) {
    return [
      { id: 'length', passed: codePoints(value) >= 8, label: 's16.ruleLength', fix: 's16.fixLength' },
      { id: 'mix', passed: /\p{L}/u.test(value) && /\p{Nd}/u.test(value), label: 's16.ruleMix', fix: 's16.fixMix' },
      slipRule,
    ];
  }
  const family = familyName(fullName);
  const given = lastName(fullName);
  const oneName = family === '' || family.toLocaleLowerCase('vi') === given.toLocaleLowerCase('vi');
  const names: PasswordRule = {
    id: 'names',
    passed: !containsName(value, oneName ? [given] : [family, given]),
    label: oneName ? 's16.ruleName' : 's16.ruleNames',
    fix: 's16.fixNames',
    // Shown in the rule's text; the test above uses the whole names.
    params: { family: clipPerson(oneName ? given : family), given: clipPerson(given) },
  };
  return [
    { id: 'length', passed: codePoints(value) >= 10, label: 's16.ruleLengthAdult', fix: 's16.fixLengthAdult' },
    {
      id: 'mix',
      passed: /\p{Lu}/u.test(value) && /\p{Ll}/u.test(value) && /[0-9]/.test(value),
      label: 's16.ruleMixAdult',
      fix: 's16.fixMixAdult',
    },
    names,
    slipRule,
  ];
}

export function firstFailing(rules: readonly PasswordRule[]): PasswordRule | null {
  return rules.find((r) => !r.passed) ?? null;
}
