// The chat's text box, the same in the class panel and the group box: every
// change is normalised, Enter sends (never while an input method composes),
// the local rate and length are checked, refusals come back as sentences,
// and an own message can be edited in place.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { Lookup } from '../i18n/language';
import { checkSend, codePoints, CHAT_BODY_MAX, normalizeCompose } from './compose';
import { CHAT_EMOJI } from './emoji';
import { editFailNote, rejectNote, type ComposerNote } from './reject';
import type { ChatStore } from './store';
import type { ChatItem, ChatSendTarget } from './types';
import { EmojiPicture } from './EmojiPicture';

export interface ComposerEdit {
  key: string;
  text: string;
}

export interface ChatComposerProps {
  store: ChatStore;
  target: ChatSendTarget;
  t: Lookup;
  placeholder: string;
  /** The lock line shown instead of the box, or null. */
  lock: string | null;
  draft: string;
  onDraft(text: string): void;
  /** An own message to edit, set by the row's menu. */
  edit: ComposerEdit | null;
  onEditDone(): void;
  hint?: string;
  /** Tests and the panel focus the box on open. */
  autoFocus?: boolean;
  now?: () => number;
}

/** Enter that ends an input method's composition is the composition's, not a send. */
export function composing(e: KeyboardEvent): boolean {
  return e.nativeEvent.isComposing || e.keyCode === 229;
}

export function ChatComposer(p: ChatComposerProps) {
  const { store, t } = p;
  const now = p.now ?? Date.now;
  const box = useRef<HTMLTextAreaElement>(null);
  const emojiButton = useRef<HTMLButtonElement>(null);
  const caret = useRef<number | null>(null);
  const [note, setNote] = useState<ComposerNote | null>(null);
  const [picker, setPicker] = useState(false);
  const [busy, setBusy] = useState(false);
  const editing = p.edit;
  // The draft typed before an edit began comes back when the edit ends.
  const aside = useRef<string | null>(null);
  const text = p.draft;
  const latest = useRef(text);
  latest.current = text;

  useEffect(() => {
    if (!editing) return;
    if (aside.current === null) aside.current = latest.current;
    p.onDraft(editing.text);
    setNote(null);
    box.current?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing?.key]);

  // An edit ends by itself when its message is hidden or recalled meanwhile:
  // the text stays in the box, and the student is told it would go as a new message.
  useEffect(() => {
    if (!editing) return;
    const check = () => {
      if (store.changeable(editing.key)) return;
      aside.current = null;
      p.onEditDone();
      setNote({ key: 'chatEditEnded', error: true });
    };
    check();
    return store.subscribe(check);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing?.key, store]);

  useEffect(() => {
    if (p.autoFocus) box.current?.focus();
  }, [p.autoFocus]);

  const setText = (raw: string, at?: number | null) => {
    const n = normalizeCompose(raw);
    if (at !== undefined && at !== null) caret.current = normalizeCompose(raw.slice(0, at)).text.length;
    p.onDraft(n.text);
    if (n.emojiRemoved) setNote({ key: 'chatOnlyEmoji', error: false });
    else if (note?.key === 'chatTooLong' && codePoints(n.text.trim()) <= CHAT_BODY_MAX) setNote(null);
  };

  useEffect(() => {
    const el = box.current;
    if (el && caret.current !== null && document.activeElement === el) {
      el.setSelectionRange(caret.current, caret.current);
      caret.current = null;
    }
  }, [text]);

  const endEdit = (restore: boolean) => {
    const before = aside.current;
    aside.current = null;
    p.onEditDone();
    if (restore) p.onDraft(before ?? '');
  };

  const submit = async () => {
    if (p.lock || busy) return;
    if (editing) {
      const body = text.trim();
      if (!body) return;
      setBusy(true);
      const out = await store.edit(editing.key, body);
      setBusy(false);
      if (out.ok) {
        setNote(null);
        endEdit(true);
      } else setNote(editFailNote(out.reason));
      return;
    }
    const check = checkSend(text, store.sends.list, now());
    if (check.kind === 'empty') return;
    if (check.kind === 'tooLong') return setNote({ key: 'chatTooLong', error: true });
    if (check.kind === 'tooFast') return setNote({ key: 'chatTooFast', error: true });
    store.sends.note(now());
    setNote(null);
    p.onDraft('');
    const out = await store.send(p.target, check.body);
    if (!out.ok && out.reason) {
      // Back in the box, unless something new was typed meanwhile.
      if (!latest.current && out.text) p.onDraft(out.text);
      setNote(rejectNote(out.reason));
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Escape' && editing) {
      e.preventDefault();
      e.stopPropagation();
      endEdit(true);
      return;
    }
    if (e.key !== 'Enter' || e.shiftKey) return;
    if (composing(e)) return;
    e.preventDefault();
    void submit();
  };

  const insert = (char: string) => {
    const el = box.current;
    const at = el ? el.selectionStart ?? text.length : text.length;
    const end = el ? el.selectionEnd ?? at : at;
    setText(text.slice(0, at) + char + text.slice(end), at + char.length);
    setPicker(false);
    emojiButton.current?.focus();
  };

  if (p.lock) {
    return (
      <div className="chat-composer chat-locked" data-state="disabled">
        <p className="chat-lock" role="status">{p.lock}</p>
      </div>
    );
  }
  const sending = [...store.getSnapshot().classItems, ...[...store.getSnapshot().threads.values()].flatMap((th) => th.items)].some((i: ChatItem) => i.mine && i.state === 'sending');
  return (
    <div className="chat-composer" data-state={note?.error ? 'error' : sending ? 'sending' : 'ready'}>
      {editing ? (
        <div className="chat-editing">
          <span>{t('chatEditing')}</span>
          <button type="button" onClick={() => endEdit(true)}>{t('chatEditCancel')}</button>
        </div>
      ) : null}
      {p.hint ? <p className="chat-hint">{p.hint}</p> : null}
      <div className="chat-compose-row">
        <textarea
          ref={box}
          className="chat-input"
          aria-label={p.placeholder}
          placeholder={p.placeholder}
          value={text}
          rows={1}
          onChange={(e) => setText(e.target.value, e.target.selectionStart)}
          onKeyDown={onKeyDown}
        />
        <span className="chat-emoji-wrap">
          <button ref={emojiButton} type="button" className="chat-emoji-button" aria-label={t('chatEmoji')} aria-expanded={picker} onClick={() => setPicker(!picker)}>
            {'\u{1F642}'}
          </button>
          {picker ? <EmojiPicker t={t} onPick={insert} onClose={() => { setPicker(false); emojiButton.current?.focus(); }} /> : null}
        </span>
        <button type="button" className="chat-send" onClick={() => void submit()} aria-label={editing ? t('chatEditSave') : t('chatSend')}>
          {editing ? t('chatEditSave') : t('chatSend')}
        </button>
      </div>
      <p className={note?.error ? 'chat-note chat-note-error' : 'chat-note'} role="status" aria-live="polite" data-note={note?.key ?? ''}>
        {note ? t(note.key) : ''}
      </p>
    </div>
  );
}

function EmojiPicker({ t, onPick, onClose }: { t: Lookup; onPick(char: string): void; onClose(): void }) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  useEffect(() => refs.current[0]?.focus(), []);
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const at = refs.current.findIndex((b) => b === document.activeElement);
    const move = e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? -1 : 0;
    if (move) {
      e.preventDefault();
      refs.current[(at + move + CHAT_EMOJI.length) % CHAT_EMOJI.length]?.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };
  return (
    <div className="chat-emoji-picker" role="group" aria-label={t('chatEmoji')} onKeyDown={onKeyDown}>
      {CHAT_EMOJI.map((e, i) => (
        <button key={e.key} ref={(b) => { refs.current[i] = b; }} type="button" aria-label={t('chatEmojiPick', { x: t(e.srKey) })} onMouseDown={(ev) => ev.preventDefault()} onClick={() => onPick(e.char)}>
          <EmojiPicture emoji={e} />
        </button>
      ))}
    </div>
  );
}
