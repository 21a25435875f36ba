import { describe, expect, it } from 'vitest';
import { createJoinLinkStore } from './join';
import { sessionLostStores, sessionStores } from './session-stores';
import { createClassroomStore } from './store';

function stores() {
  const writes: unknown[] = [];
  const classroom = createClassroomStore({ read: () => null, write: (r) => void writes.push(r) });
  const joinLink = createJoinLinkStore(() => null);
  return { classroom, joinLink, writes };
}

const entered = {
  sessionId: 'cs-1',
  subjectId: 'sub-1',
  target: { role: 'STUDENT' as const, title: '', subjectName: 'Toán', className: '3A', schoolName: '', channelName: null, startsAt: '', endsAt: '', opensAt: '' },
};

describe('the stores as the session read sees them', () => {
  it('an ended mark is made only for the two reasons of an ended lesson', () => {
    const s = stores();
    const src = sessionStores(s);
    src.joinLink.markEnded('EXPIRED', '');
    expect(src.joinLink.hasEndedMark()).toBe(false);
    src.joinLink.markEnded('SESSION_CANCELLED', '');
    expect(src.joinLink.hasEndedMark()).toBe(true);
    expect(s.joinLink.getState().link?.ended).toEqual({ reason: 'SESSION_CANCELLED', at: '' });
  });

  it('the reason and the return address go to the sign-in store, the reason with its note', () => {
    const s = stores();
    const src = sessionStores(s);
    src.signIn.setReason('EXPIRED');
    src.signIn.setReturnTo('/l/toan-3a');
    expect([src.signIn.heldReason(), src.signIn.returnTo()]).toEqual(['EXPIRED', '/l/toan-3a']);
    expect(s.writes).toEqual(['EXPIRED']);
  });
});

describe('the stores as the session-lost flow sees them', () => {
  it('a link session is one whose lesson was entered through the link', () => {
    const s = stores();
    const lost = sessionLostStores(async () => {}, s);
    s.joinLink.getState().open('s1234567890abcdef');
    expect(lost.joinLink.enteredByLink()).toBe(false);
    s.joinLink.getState().enter(entered);
    expect(lost.joinLink.enteredByLink()).toBe(true);
    lost.joinLink.recordEnded('SESSION_ENDED', '2026-03-10T08:00:00.000Z');
    expect(s.joinLink.getState().link).toMatchObject({ entered, ended: { reason: 'SESSION_ENDED', at: '2026-03-10T08:00:00.000Z' } });
  });

  it('reset clears the held reason', () => {
    const s = stores();
    const lost = sessionLostStores(async () => {}, s);
    lost.signIn.setReason('LOCKED');
    expect(lost.signIn.heldReason()).toBe('LOCKED');
    lost.signIn.reset();
    expect(lost.signIn.heldReason()).toBeNull();
  });
});
