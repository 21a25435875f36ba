// The composer's sentence for each refusal of the server.
export const REJECT_KEY: Readonly<Record<string, string>> = {
  CHAT_RATE: 'chatTooFast',
  CHAT_OFF: 'chatRejectedOff',
  CHAT_MUTED: 'chatMutedHs',
  DIRECT_OFF: 'chatDirectNotAllowed',
  SESSION_ENDED: 'chatEnded',
  BODY_TOO_LONG: 'chatTooLong',
  EMOJI_NOT_ALLOWED: 'chatOnlyEmoji',
  NOT_EDITABLE: 'chatNotEditable',
  NOT_FOUND: 'chatNotEditable',
};

export interface ComposerNote {
  key: string;
  /** A warning; the emoji note is only information. */
  error: boolean;
  /** Offer a resend of the refused text. */
  resend?: boolean;
}

export function rejectNote(reason: string): ComposerNote {
  const key = REJECT_KEY[reason];
  if (!key) return { key: 'chatRejectedRetry', error: true, resend: true };
  return { key, error: key !== 'chatOnlyEmoji' };
}

export function editFailNote(reason: string | null): ComposerNote {
  if (reason === null) return { key: 'chatEditFail', error: true };
  return { key: reason === 'NOT_EDITABLE' || reason === 'NOT_FOUND' ? 'chatNotEditable' : 'chatRejectedRetry', error: true };
}
