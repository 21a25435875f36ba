// @vitest-environment jsdom
// Names of 100 KB from the school on the home screen, served by the test
// school: the app bar, the greeting and the lesson card show them cut, in
// text and in what a screen reader hears.

import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeEach, describe, expect, it } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import { TITLE_MAX, clipPerson, clipTitle } from '@moravine/classroom-kit/logic/clip-text';
import { hugeName, longestShown } from '@moravine/classroom-kit/logic/long-text-probe';
import { control } from '../../test-server/src/testing/control';
import { openSignedIn } from './signed-in-rig';
import { SCHOOL_NOON, useSpawnedSchool } from './school-rig';
import { MyDayScreen } from './MyDayScreen';

const SCHOOL = hugeName('TrườngHoaSen');
const STUDENT = hugeName('Nguyễn');
const TEACHER = hugeName('Nguyễn Thị Lan ');
const SUBJECT = hugeName('Toán');
const CLASS = hugeName('3A');
const LESSON = hugeName('Phépnhân');

type Row = Record<string, unknown> & { id: string };
const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), '../../test-server/fixtures');

/** The demo school with its school, An, Cô Lan, Toán 3A and today's Toán lesson named at 100 KB each. */
function longNameSeed() {
  const seed = JSON.parse(readFileSync(`${FIXTURES}/demo-school.json`, 'utf8')) as Record<string, Row[]>;
  const patch = (list: string, id: string, fields: Record<string, string>) => Object.assign(seed[list]!.find((r) => r.id === id)!, fields);
  patch('schools', 'sch-hoasen', { name: SCHOOL });
  patch('accounts', 'u-an', { displayName: STUDENT });
  patch('accounts', 'u-gv-lan', { displayName: TEACHER });
  patch('subjects', 'sub-toan-3a', { name: SUBJECT, className: CLASS });
  patch('lessons', 'les-toan-12', { title: LESSON });
  return seed;
}

const server = useSpawnedSchool();
beforeEach(async () => {
  await control(server, 'reset', { seed: longNameSeed(), now: SCHOOL_NOON });
});

describe('names of 100 KB on the home screen', () => {
  it('the app bar, the greeting and the card show them cut', async () => {
    openSignedIn({
      server,
      token: 'seed.an',
      path: '/',
      screens: { MyDayScreen: () => <MyDayScreen now={() => SCHOOL_NOON} /> },
      deviceKey: 'dev-long-names',
    });
    const lesson = `${clipTitle(LESSON)} · ${clipTitle(CLASS)}`;
    const card = await waitFor(() => screen.getByRole('heading', { level: 3, name: lesson }).closest('article')!, { timeout: 15_000 });
    const bar = screen.getByRole('banner');
    expect(within(bar).getByText(clipTitle(SCHOOL))).toBeTruthy();
    expect(within(bar).getByText(clipPerson(STUDENT))).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(`Chào ${clipPerson(STUDENT)}!`);
    expect(within(card).getByText(`Cô ${clipPerson(TEACHER)}`)).toBeTruthy();
    for (const cut of [clipTitle(SCHOOL), clipPerson(STUDENT), clipPerson(TEACHER), clipTitle(LESSON), clipTitle(CLASS)]) expect(cut).toMatch(/…$/);
    // The longest line: a lesson and its class, cut, in a sentence.
    expect(longestShown(document.body)).toBeLessThanOrEqual(2 * TITLE_MAX + 100);
  }, 30_000);
});
