import { describe, expect, it } from 'vitest';
import { LESSON_MAX, SECRET_MAX_BYTES, encodeLinkScope, parseLinkScope } from './link-scope';

const bytes = (s: string) => new TextEncoder().encode(s).length;
const lessonOf = (text: string) => (JSON.parse(text) as { lesson: string }).lesson;

const NFD_E = 'e\u0323\u0302'; // "ệ" typed as a letter and two marks

describe('encodeLinkScope', () => {
  const ids = { subjectId: 's1', sessionId: 'x1' };

  it.each([
    ['short text as it is', 'Toán 6A', 'Toán 6A'],
    ['ASCII at 120 characters', 'a'.repeat(200), 'a'.repeat(LESSON_MAX)],
    ['3-byte letters at 120 characters', 'ệ'.repeat(200), 'ệ'.repeat(120)],
    ['quotes, escaped, at 120 characters', '"'.repeat(200), '"'.repeat(120)],
    ['control characters by bytes', '\u0001'.repeat(200), '\u0001'.repeat(77)],
    ['emoji by bytes, never half of one', '😀'.repeat(200), '😀'.repeat(116)],
    ['combining letters whole', NFD_E.repeat(200), NFD_E.repeat(40)],
    ['combining letters whole at the 120 cut', 'a' + NFD_E.repeat(200), 'a' + NFD_E.repeat(39)],
  ])('keeps %s', (_name, lesson, want) => {
    const text = encodeLinkScope({ ...ids, lesson });
    expect(lessonOf(text)).toBe(want);
    expect(bytes(text)).toBeLessThanOrEqual(SECRET_MAX_BYTES);
  });

  it('gives the lesson only the room the ids leave', () => {
    const scope = { subjectId: 'S'.repeat(215), sessionId: 'X'.repeat(215), lesson: 'Tiếng Việt lớp 6 — bài “Cây tre”' };
    const text = encodeLinkScope(scope);
    expect(bytes(text)).toBeLessThanOrEqual(SECRET_MAX_BYTES);
    // One more character would not fit.
    const kept = lessonOf(text);
    expect(scope.lesson.startsWith(kept)).toBe(true);
    expect(bytes(JSON.stringify({ ...scope, lesson: scope.lesson.slice(0, kept.length + 1) }))).toBeGreaterThan(
      SECRET_MAX_BYTES,
    );
  });
});

describe('parseLinkScope', () => {
  it.each<[string, string | null, unknown]>([
    ['a full scope', '{"subjectId":"s","sessionId":"x","lesson":"Toán"}', { subjectId: 's', sessionId: 'x', lesson: 'Toán' }],
    ['no lesson', '{"subjectId":"s","sessionId":"x"}', { subjectId: 's', sessionId: 'x', lesson: '' }],
    ['a numeric lesson', '{"subjectId":"s","sessionId":"x","lesson":5}', { subjectId: 's', sessionId: 'x', lesson: '' }],
    ['an empty subject', '{"subjectId":"","sessionId":"x","lesson":"Toán"}', null],
    ['a numeric session', '{"subjectId":"s","sessionId":7}', null],
    ['broken JSON', '{"subjectId":', null],
    ['JSON null', 'null', null],
    ['a JSON string', '"s"', null],
    ['nothing', null, null],
  ])('%s', (_name, text, want) => {
    expect(parseLinkScope(text)).toEqual(want);
  });
});
