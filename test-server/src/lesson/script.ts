// The demo school's whole lesson as a timeline of the teacher's actions:
// each step names a room action of the control API (with its body) or one
// of the lesson's own moves (lesson-moves.ts), and when it falls, in seconds
// after the lesson script started. Tests walk it step by step by name; the
// demo school runs it on the server clock.

export interface LessonStep {
  /** Seconds after the start. */
  atS: number;
  /** The step's name, unique in the script: what a walk runs up to. */
  mark: string;
  /** A room action (`view`, `timer`, `quiz-run`, …) or a lesson move (`teacher`, `draw`, …). */
  do: string;
  body?: Record<string, unknown>;
}

export const LESSON_SCRIPT: readonly LessonStep[] = [
  { atS: 0, mark: 'teacher-in', do: 'teacher', body: { in: true, speaking: true } },
  { atS: 0, mark: 'admit', do: 'admit' },
  { atS: 5, mark: 'board', do: 'view', body: { source: '' } },
  { atS: 6, mark: 'draw', do: 'draw', body: { strokes: 3 } },
  { atS: 20, mark: 'material', do: 'material' },
  { atS: 40, mark: 'video', do: 'media-tab' },
  { atS: 70, mark: 'board-again', do: 'view', body: { source: '' } },
  { atS: 75, mark: 'timer', do: 'timer', body: { action: 'start', durationS: 60, label: 'Làm bài 1' } },
  { atS: 80, mark: 'quick-check', do: 'quick-check', body: { action: 'open', kind: 'LETTER', optionCount: 4, question: '6 × 7 bằng bao nhiêu?' } },
  { atS: 110, mark: 'quick-check-end', do: 'quick-check', body: { action: 'end' } },
  { atS: 112, mark: 'quick-check-share', do: 'quick-check', body: { action: 'share', shared: true } },
  { atS: 120, mark: 'quiz', do: 'quiz-run', body: { action: 'start', count: 2, limitS: 300 } },
  { atS: 240, mark: 'quiz-end', do: 'quiz-run', body: { action: 'end' } },
  { atS: 245, mark: 'quiz-show', do: 'quiz-run', body: { action: 'show' } },
  { atS: 260, mark: 'quiz-hide', do: 'quiz-run', body: { action: 'show', show: false } },
  { atS: 262, mark: 'stars', do: 'stars-all', body: { reason: 'DID_WELL' } },
  { atS: 265, mark: 'hand', do: 'invite-hand' },
  { atS: 285, mark: 'hand-end', do: 'end-turn' },
  { atS: 290, mark: 'groups', do: 'groups-open', body: { perGroup: 3, durationMinutes: 3, invitedAgoS: 5, task: 'Cùng nhau vẽ hình vuông trên bảng nhóm' } },
  { atS: 410, mark: 'groups-back', do: 'groups', body: { op: 'call-back', inS: 10 } },
  { atS: 420, mark: 'groups-end', do: 'groups', body: { op: 'end' } },
  { atS: 425, mark: 'share', do: 'share-on' },
  { atS: 455, mark: 'share-end', do: 'share-off' },
  { atS: 460, mark: 'chat', do: 'chat-post', body: { body: 'Các em nhớ làm bài tập về nhà nhé!' } },
  { atS: 465, mark: 'focus-on', do: 'focus', body: { on: true } },
  { atS: 480, mark: 'focus-off', do: 'focus', body: { on: false } },
  { atS: 490, mark: 'end', do: 'end', body: { reason: 'TEACHER' } },
];
