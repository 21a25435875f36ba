import { describe, expect, it } from 'vitest';
import type { SignedOut } from '../lib/signed-out';
import { createClassroomStore, type SignedOutNote } from './store';

function note(stored: string | null = null) {
  const writes: (SignedOut | null)[] = [];
  const n: SignedOutNote = { read: () => stored, write: (r) => void writes.push(r) };
  return { n, writes };
}

const pending = { ticket: 'tk', fullName: 'Nguyễn Văn An', kind: null, slipPassword: 'abc12345', username: 'an.nguyen' };
const deviceLimit = {
  ticket: 'dl',
  maxDevices: 2,
  current: { id: 'd0', label: 'Máy này', platform: 'MACOS' as const, lastSeenAt: null, current: true },
  others: [],
};

describe('sign-in store', () => {
  it.each<[string | null, SignedOut | null]>([
    ['PASSWORD_RESET', 'PASSWORD_RESET'],
    ['SOMETHING_NEW', 'EXPIRED'],
    ['LOGOUT', null],
    [null, null],
  ])('starts from the note %j', (stored, reason) => {
    expect(createClassroomStore(note(stored).n).getState().signedOut).toBe(reason);
  });

  it('a note that cannot be read starts without a reason', () => {
    const s = createClassroomStore({
      read: () => {
        throw new Error('blocked');
      },
      write: () => {},
    });
    expect(s.getState().signedOut).toBeNull();
  });

  it('setting the reason writes the note; a failing note still keeps it for this run', () => {
    const { n, writes } = note();
    const s = createClassroomStore(n);
    s.getState().setSignedOut('LOCKED');
    expect(writes).toEqual(['LOCKED']);
    const failing = createClassroomStore({
      read: () => null,
      write: () => {
        throw new Error('full');
      },
    });
    failing.getState().setSignedOut('USER_CHOICE');
    expect(failing.getState().signedOut).toBe('USER_CHOICE');
  });

  it('reset drops the ticket, the device list, the draft and the reason with its note, keeping the rest', () => {
    const { n, writes } = note('LOCKED');
    const s = createClassroomStore(n);
    const st = s.getState();
    st.setPending(pending);
    st.setDeviceLimit(deviceLimit);
    st.setDraftUsername('an.nguyen');
    st.setReturnTo('/lop/1');
    st.setSchool('Hoa Sen', '/logo.png');
    st.setFlash({ kind: 'success', title: 'Đã lưu' });
    st.setNotice('deviceExpired');
    s.getState().reset();
    expect(s.getState()).toMatchObject({
      pending: null,
      deviceLimit: null,
      draftUsername: '',
      signedOut: null,
      returnTo: '/lop/1',
      schoolName: 'Hoa Sen',
      schoolLogo: '/logo.png',
      flash: { kind: 'success', title: 'Đã lưu' },
      notice: 'deviceExpired',
    });
    expect(writes).toEqual([null]);
  });

  it('the home banner is taken once', () => {
    const s = createClassroomStore(note().n);
    s.getState().setFlash({ kind: 'info', title: 'x' });
    expect(s.getState().takeFlash()).toEqual({ kind: 'info', title: 'x' });
    expect(s.getState().takeFlash()).toBeNull();
  });
});
