// Vietnamese names: which word a screen greets with, and whether a password
// gives the name away.

import { callWords, givenName as kitGivenName } from '@moravine/classroom-kit/logic/names';
import type { AccountKind } from '../api';

/** Without diacritics; đ becomes d. */
export function plain(text: string): string {
  return text
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/đ/g, 'd')
    .replace(/Đ/g, 'D');
}

/** A student is greeted by the last two words ("Minh Anh"), unless the first is "Thị"/"Văn"; others by the last. */
export function givenName(fullName: string, kind: AccountKind | null): string {
  return kitGivenName(fullName, kind === 'STUDENT');
}

export function familyName(fullName: string): string {
  const words = callWords(fullName);
  return words.length > 1 ? words[0]! : '';
}

/** The given name for the password rule: the last word only. */
export function lastName(fullName: string): string {
  return callWords(fullName).at(-1) ?? '';
}

const fold = (s: string): string => plain(s).toLowerCase();

/** The password's runs of letters, also split where lower case turns upper ("anNguyen" → "an", "Nguyen"). */
function letterRuns(password: string): string[] {
  return plain(password)
    .split(/[^\p{L}]+/u)
    .flatMap((run) => run.split(/(?<=\p{Ll})(?=\p{Lu})/u))
    .filter((r) => r !== '')
    .map((r) => r.toLowerCase());
}

/**
 * Whether the password holds one of the name parts: a part of three or more
 * letters anywhere, a shorter one only as a run of its own.
 */
export function containsName(password: string, parts: readonly string[]): boolean {
  const folded = fold(password);
  let runs: string[] | null = null;
  for (const raw of parts) {
    const part = fold(raw.trim());
    if (part === '') continue;
    if (Array.from(part).length >= 3) {
      if (folded.includes(part)) return true;
    } else {
      runs ??= letterRuns(password);
      if (runs.includes(part)) return true;
    }
  }
  return false;
}
