import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RtMessage } from '../../lib/rt';
import { useAfterClass } from '../after-leave-store';
import { applySeatStep } from '../entry-effects';
import { lobbySeatPorts, onLobbyMessage, useRejoinedAt, type LobbyMessagePorts } from './ports';
import { lobbyExits } from '../lobby-exits';
import { useLobbyStore, type LobbyTicket } from './store';
import { useRoomStore } from '../room';

const SUBJECT = 'sub-1';
const session = { id: 'ses-1', subjectName: 'Toán', className: '3A' } as never;
const ticketOf = (id: string, reason: string, leftAt: string | null): LobbyTicket => ({ entry: { id, reason, requestedAt: 'asked-at', leftAt } as never, session });
const join = { connection: { url: 'ws://m', token: 't' }, session, room: { kind: 'MAIN' as const } };
const screen = { goHome: () => undefined, setPhase: () => undefined, rereadSession: () => undefined, retryAfter: () => undefined };

beforeEach(() => {
  useLobbyStore.setState({ lobbies: {}, blocks: {}, notices: {} });
  useRoomStore.setState({ joins: {} });
  useAfterClass.setState({ bySubject: {} });
  useRejoinedAt.setState({ bySubject: {} });
});

describe('taking the seat hands the class when a student who quit during focus left', () => {
  it.each([
    ['quit during focus, with its leave time', ticketOf('lob-a', 'LEFT_FOCUS', 'left-at'), 'left-at'],
    ['quit during focus, no leave time: when asked', ticketOf('lob-b', 'LEFT_FOCUS', null), 'asked-at'],
    ['a first entry', ticketOf('lob-c', 'FIRST', 'left-at'), undefined],
  ])('%s', (_n, ticket, expected) => {
    useLobbyStore.getState().setTicket(SUBJECT, ticket);
    applySeatStep({ step: 'room', join, rejoinToken: null }, 0, ticket, lobbySeatPorts(SUBJECT, ticket.entry.id, screen));
    expect(useRejoinedAt.getState().bySubject[SUBJECT]).toBe(expected);
    expect(useRoomStore.getState().joins[SUBJECT]).toEqual(join);
    expect(useLobbyStore.getState().lobbies[SUBJECT]).toBeUndefined();
    expect(lobbyExits.isLeft(ticket.entry.id)).toBe(true);
  });
});

describe('realtime messages in the lobby', () => {
  const ports = (entryId: string, link = false): LobbyMessagePorts & { lost: string[]; admits: number; reads: number } => {
    const p = {
      entryId,
      lost: [] as string[],
      admits: 0,
      reads: 0,
      session: () => session,
      endsLinkSession: (reason: string | undefined) => link && reason === 'TEACHER',
      sessionLost: (r: string) => void p.lost.push(r),
      admitted: () => void (p.admits += 1),
      rereadSession: () => void (p.reads += 1),
    };
    return p;
  };
  const wait = (id: string) => useLobbyStore.getState().setTicket(SUBJECT, ticketOf(id, 'FIRST', null));
  const msg = (m: Record<string, unknown>) => m as unknown as RtMessage;

  it('another device took over: the switched page gets the label and the session; an absent label keeps the known one', () => {
    wait('lob-1');
    onLobbyMessage(msg({ type: 'device.superseded', device_label: 'iPad của An' }), SUBJECT, ports('lob-1'));
    expect(useLobbyStore.getState().notices[SUBJECT]).toEqual({ kind: 'switched', home: true });
    expect(useAfterClass.getState().bySubject[SUBJECT]).toMatchObject({ deviceLabel: 'iPad của An', session });
    expect(useLobbyStore.getState().lobbies[SUBJECT]).toBeUndefined();
    expect(lobbyExits.isLeft('lob-1')).toBe(true);

    onLobbyMessage(msg({ type: 'device.superseded' }), SUBJECT, ports('lob-1'));
    expect(useAfterClass.getState().bySubject[SUBJECT]?.deviceLabel).toBe('iPad của An');
  });

  it.each([
    ['a signed-in student: the ended page', false, 'TEACHER', { kind: 'ended', home: true }, []],
    ['a link lesson the teacher ended: the session is lost', true, 'TEACHER', undefined, ['SESSION_ENDED']],
    ['a link lesson ended by time: the ended page', true, 'SCHEDULE', { kind: 'ended', home: true }, []],
  ])('session.ended, %s', (_n, link, reason, notice, lost) => {
    wait('lob-2');
    const p = ports('lob-2', link);
    onLobbyMessage(msg({ type: 'session.ended', reason }), SUBJECT, p);
    expect(useLobbyStore.getState().notices[SUBJECT]).toEqual(notice);
    expect(p.lost).toEqual(lost);
    expect(lobbyExits.isLeft('lob-2')).toBe(true);
  });

  it('a removal stores the block; an admission of another entry is ignored; queue and session changes re-read', () => {
    wait('lob-3');
    const p = ports('lob-3');
    onLobbyMessage(msg({ type: 'admitted', entry_id: 'lob-other' }), SUBJECT, p);
    expect(p.admits).toBe(0);
    onLobbyMessage(msg({ type: 'admitted', entry_id: 'lob-3' }), SUBJECT, p);
    expect(p.admits).toBe(1);
    onLobbyMessage(msg({ type: 'lobby.changed' }), SUBJECT, p);
    onLobbyMessage(msg({ type: 'session.changed', parts: ['board'] }), SUBJECT, p);
    onLobbyMessage(msg({ type: 'session.changed' }), SUBJECT, p);
    expect(p.reads).toBe(2);
    onLobbyMessage(msg({ type: 'participant.removed' }), SUBJECT, p);
    expect(useLobbyStore.getState().blocks[SUBJECT]).toBe('REMOVED');
    expect(useLobbyStore.getState().lobbies[SUBJECT]).toBeUndefined();
    expect(lobbyExits.isLeft('lob-3')).toBe(true);
  });
});

vi.mock('../lobby-exits', () => {
  const left = new Set<string>();
  return { lobbyExits: { markLeft: (id: string) => void left.add(id), isLeft: (id: string) => left.has(id) } };
});
