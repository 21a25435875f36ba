// The Chat button: opens and closes the panel and shows the unread count,
// hidden while the panel is open.
import { useRoomT } from '../i18n/language';
import type { ChatPanelHandle } from './hooks';

export function ChatButton({ chat, extraUnread = 0 }: { chat: ChatPanelHandle; extraUnread?: number }) {
  const t = useRoomT();
  const n = chat.unread + extraUnread;
  return (
    <button
      type="button"
      className="chat-button"
      aria-label={n > 0 ? t('hsMessageN', { n }) : t('hsMessage')}
      aria-expanded={chat.open}
      title={`${t('hsMessage')} (⌘⇧C / Ctrl Shift C)`}
      onClick={chat.toggle}
      data-unread={n}
    >
      <span aria-hidden>{t('hsMessage')}</span>
      {n > 0 && !chat.open ? <span className="chat-count" aria-hidden>{n}</span> : null}
    </button>
  );
}
