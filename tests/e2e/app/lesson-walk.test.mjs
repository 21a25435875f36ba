// A whole lesson in the Linux window for one student, with the test school
// server's lesson script as the teacher: sign-in, the device check, the
// lobby, the teacher's strokes and the student's own on the class board,
// the song on the stage, the timer, a quick check, the quiz, stars, a raised
// hand invited to speak, the group room, the teacher's screen, the chat,
// focus mode and the lesson's end. The window's media room has no media
// server here, so only what the school's side carries is asserted of media.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/lesson-walk.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor, xdotool } from '../lib/shell.mjs';
import { control, step } from '../lib/class-entry.mjs';
import { BOARD, boardPointer, onWritableBoard, SESSION } from '../lib/class-board.mjs';

const press = (selector) => `const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((x) => x.offsetParent !== null && !x.disabled); if (!b) return false; b.click(); return true;`;
/** Presses the button (as an expression) and answers false: the step's condition is checked again after it. */
const pressing = (selector) => `((() => { ${press(selector)} })(), false)`;
const shown = (selector) => `return !!document.querySelector(${JSON.stringify(selector)})`;
const ownStrokes = async (school, uid) => (await control(school, `boards/${BOARD}`)).pages.flatMap((p) => p.objects).filter((o) => o.owner === uid).map((o) => o.object.id);

describe('a whole lesson in the Linux window', () => {
  it('one student walks the lesson from sign-in to its end', async (t) => {
    const { client, school } = await onWritableBoard(t);
    const upTo = async (mark) => {
      const run = await control(school, `room/${SESSION}/lesson`, { op: 'until', mark });
      assert.deepEqual(run.log.filter((l) => !l.ok), [], `steps refused up to ${mark}`);
      return run;
    };
    await control(school, `room/${SESSION}/lesson`, { op: 'start', paced: false });
    await upTo('admit');

    // The teacher's strokes arrive; the student's own reaches the school.
    await upTo('draw');
    await step(client, `return [...document.querySelectorAll('[data-part="class-board"] [role="img"]')].some((e) => /^Bảng trang 1, 3 nét/.test(e.getAttribute('aria-label') ?? ''))`, 'the teacher’s three strokes', 20_000);
    const { at, over } = await boardPointer(client);
    await over(0.3, 0.6);
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 12; i++) await xdotool(...at(0.3 + i * 0.02, 0.6 + i * 0.01));
    await xdotool('mouseup', '1');
    const drawn = await waitFor(async () => {
      const ids = await ownStrokes(school, 'u-an');
      return ids.length === 1 ? ids : null;
    }, { what: 'the stroke on the school', timeout: 15_000 });

    // The material and the song on the stage, then the board again.
    await upTo('video');
    await step(client, shown('[data-part="media-stage"]'), 'the song on the stage', 20_000);
    await upTo('board-again');

    // The timer and a quick check answered.
    await upTo('quick-check');
    await step(client, shown('[data-part="timer-face"]'), 'the timer');
    await step(client, `const b = [...document.querySelectorAll('[data-part="qc-card"] button')].find((x) => x.textContent.trim() === 'C'); if (!b) return false; b.click(); return true;`, 'the quick check’s C');
    await step(client, shown('[data-part="qc-card"][data-kind="chip"]'), 'the answer sent');

    // The quiz: each question answered, handed in, and the result after the teacher's end.
    await upTo('quiz');
    for (let k = 1; k <= 2; k++) {
      await step(client, `return document.querySelector('.qz-title')?.textContent === 'Câu ${k}/2' || ${pressing('[data-part="quiz-next"]')}`, `question ${k}`, 20_000);
      await step(client, press('.qz-choice'), `an answer to question ${k}`);
    }
    await step(client, `return !!document.querySelector('[data-quiz-screen="sent"]') || ${pressing('[data-part="quiz-submit"]')}`, 'the quiz handed in', 20_000);
    await upTo('quiz-end');
    await step(client, `const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === 'Xem kết quả'); if (!b) return false; b.click(); return true;`, 'the result offered', 20_000);
    await step(client, `return /^\\d\\/2$/.test(document.querySelector('[data-part="quiz-score"]')?.textContent ?? '')`, 'the score');
    await step(client, `const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === 'Về lớp'); if (!b) return false; b.click(); return true;`, 'back to the class');

    // A star, and the raised hand invited to speak.
    await upTo('stars');
    await step(client, shown('[data-part="star-pill"]'), 'the star pill');
    await step(client, press('[data-part="hand"]'), 'the hand button');
    await step(client, shown('[data-part="hand"][aria-pressed="true"]'), 'the hand up');
    const invited = await upTo('hand');
    assert.equal(invited.log.at(-1).result.accountId, 'u-an');
    await upTo('hand-end');

    // The group room, and back.
    await upTo('groups');
    await step(client, shown('[data-part="group-room"] [data-part="group-board"] .bst-screen[data-sync-status="online"]'), 'the group room with its board', 30_000);
    await upTo('groups-end');
    await step(client, `return !!document.querySelector('main[data-placeholder] .sroom') && document.querySelector('.sroom').dataset.roomScreen !== 'group'`, 'the main room again', 20_000);

    // The teacher's share, the chat, focus mode on and off, and the end.
    await upTo('share-end');
    await upTo('chat');
    await step(client, `const b = [...document.querySelectorAll('button')].find((x) => /^Nhắn tin/.test(x.textContent.trim()) && x.offsetParent !== null); if (!b) return false; b.click(); return true;`, 'the chat button');
    await step(client, `return (document.querySelector('.chat-room')?.textContent ?? '').includes('Các em nhớ làm bài tập về nhà nhé!')`, 'the teacher’s message', 15_000);
    await upTo('focus-on');
    await step(client, shown('main[data-placeholder][data-focus="on"]'), 'focus mode on', 15_000);
    await upTo('focus-off');
    await step(client, shown('main[data-placeholder][data-focus="off"]'), 'focus mode off', 15_000);
    await upTo('end');
    await step(client, shown('main[data-screen="notice"][data-notice="ended"]'), 'the ended page', 20_000);
    assert.deepEqual(await ownStrokes(school, 'u-an'), drawn, 'the stroke drawn is on the school’s board, once');
  });
});

