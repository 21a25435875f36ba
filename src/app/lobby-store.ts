// The lobby store. For now it holds only the school of a subject link that
// is waiting for its route (a link may arrive before signing in); memory only.

import { create } from 'zustand';

export interface LobbyState {
  /** School code of the last subject link received, until the link route reads it. */
  linkSchool: string | null;
  setLinkSchool(code: string | null): void;
}

export const useLobbyStore = create<LobbyState>()((set) => ({
  linkSchool: null,
  setLinkSchool: (linkSchool) => set({ linkSchool }),
}));
