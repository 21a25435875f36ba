// The bubble above the Chat button: the newest incoming message that raised
// an unread count while the panel was closed, for a few seconds.
import { useEffect, useState } from 'react';
import { useRoomLanguage, useRoomT } from '../i18n/language';
import { chatCallName } from './names';
import { chatPanelOf, useChatSnapshot } from './hooks';
import type { ChatStore } from './store';

export const PEEK_MS = 5_000;

export function ChatPeek({ store }: { store: ChatStore }) {
  const t = useRoomT();
  const language = useRoomLanguage();
  const snap = useChatSnapshot(store);
  const peek = snap.peek;
  const [shown, setShown] = useState<string | null>(null);
  useEffect(() => {
    if (!peek || peek.hidden || peek.recalled || !peek.body) return setShown(null);
    setShown(peek.key);
    const timer = setTimeout(() => setShown(null), PEEK_MS);
    return () => clearTimeout(timer);
  }, [peek]);
  const item = peek && shown === peek.key ? peek : null;
  const name = item ? chatCallName(language, item.sender, item.senderRole) : '';
  const line = item ? t('chatPreviewToast', { name, text: (item.body ?? '').replace(/\s+/g, ' ').trim() }) : '';
  return (
    <div className="chat-peek" aria-live="polite">
      {item ? (
        <button
          type="button"
          aria-label={t('chatPeekAria', { line })}
          onClick={() => chatPanelOf(store).openChat(item.kind === 'DIRECT' ? { tab: 'dm', thread: null } : { tab: 'all' })}
        >
          {line}
        </button>
      ) : null}
    </div>
  );
}
