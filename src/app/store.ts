// The sign-in store: what the sign-in, first-password and device-limit
// screens hand each other. Memory only, except the sign-out reason, which
// also lives in the short-lived note so a restart still shows it.

import { create, type StoreApi, type UseBoundStore } from 'zustand';
import type { AccountKind, ClassroomLoginResultFragment } from '../api';
import { rememberSignedOut, rememberedSignedOut } from '../lib/shell';
import { signedOutOf, type SignedOut } from '../lib/signed-out';

export interface PendingPassword {
  /** The password-change ticket (the server keeps it 5 minutes). */
  ticket: string;
  fullName: string;
  kind: AccountKind | null;
  /** What was just typed, so the new password can be told apart from the slip while typing. */
  slipPassword: string;
  username: string;
}

export type DeviceLimit = NonNullable<ClassroomLoginResultFragment['deviceLimit']>;

export interface Flash {
  kind: 'info' | 'success';
  title: string;
  text?: string;
}

export interface ClassroomState {
  pending: PendingPassword | null;
  deviceLimit: DeviceLimit | null;
  notice: 'deviceExpired' | null;
  signedOut: SignedOut | null;
  flash: Flash | null;
  returnTo: string | null;
  schoolName: string | null;
  schoolLogo: string | null;
  draftUsername: string;

  setPending(p: PendingPassword | null): void;
  setDeviceLimit(d: DeviceLimit | null): void;
  setNotice(n: 'deviceExpired' | null): void;
  /** Also writes (or, with null, removes) the note. */
  setSignedOut(r: SignedOut | null): void;
  setFlash(f: Flash | null): void;
  /** The home banner, once: reading it clears it. */
  takeFlash(): Flash | null;
  setReturnTo(path: string | null): void;
  setSchool(name: string | null, logo: string | null): void;
  setDraftUsername(name: string): void;
  /** Drops the ticket, the device list, the typed user name and the sign-out reason with its note. */
  reset(): void;
}

export interface SignedOutNote {
  read(): string | null;
  write(reason: SignedOut | null): void;
}

const shellNote: SignedOutNote = {
  read: () => rememberedSignedOut(),
  write: (r) => rememberSignedOut(r),
};

export function createClassroomStore(note: SignedOutNote = shellNote): UseBoundStore<StoreApi<ClassroomState>> {
  const writeNote = (r: SignedOut | null) => {
    try {
      note.write(r);
    } catch {
      // The banner then only lives for this run.
    }
  };
  let initial: SignedOut | null = null;
  try {
    initial = signedOutOf(note.read());
  } catch {
    initial = null;
  }
  return create<ClassroomState>()((set, get) => ({
    pending: null,
    deviceLimit: null,
    notice: null,
    signedOut: initial,
    flash: null,
    returnTo: null,
    schoolName: null,
    schoolLogo: null,
    draftUsername: '',

    setPending: (pending) => set({ pending }),
    setDeviceLimit: (deviceLimit) => set({ deviceLimit }),
    setNotice: (notice) => set({ notice }),
    setSignedOut: (signedOut) => {
      writeNote(signedOut);
      set({ signedOut });
    },
    setFlash: (flash) => set({ flash }),
    takeFlash: () => {
      const flash = get().flash;
      if (flash) set({ flash: null });
      return flash;
    },
    setReturnTo: (returnTo) => set({ returnTo }),
    setSchool: (schoolName, schoolLogo) => set({ schoolName, schoolLogo }),
    setDraftUsername: (draftUsername) => set({ draftUsername }),
    reset: () => {
      writeNote(null);
      set({ pending: null, deviceLimit: null, draftUsername: '', signedOut: null });
    },
  }));
}

export const useClassroom = createClassroomStore();

/** An information notice: the home screen shows it as its one-time banner. */
export function showInfoNotice(text: string): void {
  useClassroom.getState().setFlash({ kind: 'info', title: text });
}
