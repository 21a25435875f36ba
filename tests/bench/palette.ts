// The command palette's ranking per keystroke over 200 items (target under
// 2 ms): the groups it lists for each prefix of a few typed queries.
// Run: npx tsx tests/bench/palette.ts

import { paletteGroups, type PaletteData, type PaletteItem } from '@moravine/classroom-kit/logic/palette-match';
import { harness, printTable, time, type Timing } from './measure';

const VERBS = ['Bật', 'Tắt', 'Mở', 'Đóng', 'Xem', 'Gửi', 'Nhắn', 'Chọn', 'Đổi', 'Tìm'];
const THINGS = ['mic', 'camera', 'Chat', 'bảng của giáo viên', 'bài của bạn', 'cảm xúc “👍”', 'phím tắt', 'trang tiếp', 'bút đỏ', 'công thức'];
const PEOPLE = ['Nguyễn Văn An', 'Trần Thị Bình', 'Lê Hoàng Châu', 'Phạm Đức Dũng', 'Hoàng Minh Đạt'];

function items(n: number): PaletteItem[] {
  const out: PaletteItem[] = [];
  for (let i = 0; out.length < n; i++) {
    const people = i % 4 === 3;
    out.push({
      id: `i${i}`,
      label: people ? `${PEOPLE[i % PEOPLE.length]} ${i}` : `${VERBS[i % VERBS.length]} ${THINGS[(i * 7) % THINGS.length]} ${i}`,
      aliases: people ? undefined : ['nhắn tin, tin nhắn', 'phát biểu', 'raise hand'].slice(0, 1 + (i % 3)),
      section: people ? 'people' : 'cmd',
      danger: i % 50 === 49,
      searchOnly: i % 10 === 5,
      keys: i % 5 === 0 ? ['mod', 'shift', 'm'] : undefined,
    });
  }
  return out;
}

const data: PaletteData = { items: items(200), now: items(3) };
const recent = ['i1', 'i4', 'i9'];
const typed = ['bat mic', 'nhan tin', 'xem bang cua giao vien', 'tt', 'nguyen van'];
const queries = typed.flatMap((q) => Array.from({ length: q.length }, (_, i) => q.slice(0, i + 1)));

let at = 0;
let fresh = 0;
const rows: Timing[] = [
  time('one keystroke, 200 items (mean over the typed prefixes)', () => {
    const q = queries[at]!;
    at = (at + 1) % queries.length;
    return paletteGroups({ data, query: q, recent });
  }),
  time('empty query, 200 items', () => paletteGroups({ data, query: '', recent })),
  // Labels never seen before: their plain words are worked out on the spot.
  time('one keystroke, 200 new labels', () => {
    fresh += 1;
    const items = data.items.map((i) => ({ ...i, label: `${i.label} ${fresh}` }));
    return paletteGroups({ data: { items }, query: 'bat mic', recent });
  }),
];

console.log(harness());
printTable(`palette ranking, ${data.items.length} items, ${queries.length} prefixes of ${typed.length} queries`, rows);
