// The chat's hot paths in plain Node: the composer's normalisation of a
// 500-character text on every change, and the store absorbing a page of 200
// messages (a first load or a reload).
// Run: npx tsx tests/bench/chat.ts

import { normalizeCompose } from '@moravine/classroom-kit/chat/compose';
import { ChatStore } from '@moravine/classroom-kit/chat/store';
import type { ChatBackend, ChatMessageDto } from '@moravine/classroom-kit/chat/types';
import { harness, printTable, time, type Timing } from './measure';

const WORDS = ['Chào', 'cả', 'lớp', 'hôm', 'nay', 'mình', 'học', 'phân số', 'nhé', '👍', 'cô ơi', 'em', 'chưa', 'hiểu', '❤', '🤔', 'bài', '3'];
let text = '';
for (let i = 0; Array.from(text).length < 500; i++) text += (i % 23 === 22 ? '\n' : ' ') + WORDS[(i * 7) % WORDS.length];
text = Array.from(text).slice(0, 500).join('');
const messy = `${text.slice(0, 400)}\u200B\u{1F1FB}\u{1F1F3}\u{1F468}\u200D\u{1F469}\u{1F44D}\u{1F3FD}\t${text.slice(400)}`;

const LAN = { id: 'u-gv-lan', fullName: 'Trần Thị Lan', gender: null };
const ME = { id: 'u-an', fullName: 'Nguyễn Văn An', gender: null };
const page: ChatMessageDto[] = Array.from({ length: 200 }, (_, i) => ({
  id: `m${i + 1}`, seq: i + 1, kind: i % 10 === 9 ? 'DIRECT' : 'CLASS', sender: i % 3 ? LAN : ME, senderRole: i % 3 ? 'MAIN_TEACHER' : 'STUDENT',
  recipient: i % 10 === 9 ? (i % 3 ? ME : LAN) : null, recipientRole: i % 10 === 9 ? (i % 3 ? 'STUDENT' : 'MAIN_TEACHER') : null,
  body: `tin số ${i + 1}`, createdAt: new Date(Date.UTC(2026, 2, 10, 3, 0, i)).toISOString(), hidden: false, hiddenByRole: null, system: null,
  clientMsgId: `c${i}`, editedAt: null, recalled: false, groupId: null,
}));
const backend = {} as ChatBackend;
type Absorbing = { absorb(m: readonly ChatMessageDto[]): void };

const rows: Timing[] = [
  time('normalizeCompose, 500 characters', () => normalizeCompose(text)),
  time('normalizeCompose, 500 characters with emoji to drop', () => normalizeCompose(messy)),
  time('absorb a page of 200 into an empty store', () => {
    const store = new ChatStore(backend, { me: ME, role: 'STUDENT', joinedAt: page[100]!.createdAt, outbox: null, rtSpreadMs: 0 });
    (store as unknown as Absorbing).absorb(page);
    return store.getSnapshot();
  }),
];

console.log(harness());
printTable('chat composer and store', rows);
