// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { findTeacherBoard } from './use-board-host';

describe('findTeacherBoard', () => {
  it.each([
    ['the teacher’s board', '<main class="room"><div class="board-fit"><div class="board" id="t"></div></div></main>', 't'],
    ['the work board before it is passed over', '<main class="room"><div class="board-stage--work"><div class="board-fit"><div class="board" id="w"></div></div></div><div class="board-fit"><div class="board" id="t"></div></div></main>', 't'],
    ['only boards of others', '<main class="room"><div class="group-board"><div class="board-fit"><div class="board"></div></div></div><div class="bstage--win"><div class="board-fit"><div class="board"></div></div></div></main>', null],
    ['a board outside the room', '<div class="board-fit"><div class="board"></div></div>', null],
    ['a board not fitted', '<main class="room"><div class="board"></div></main>', null],
  ])('%s', (_, html, id) => {
    document.body.innerHTML = html;
    expect(findTeacherBoard()?.id ?? null).toBe(id);
  });
});
