// The group room's discussion box: collapsed, one bar with the count of new
// messages; open, the teacher's notes pinned on top, then the group's
// messages and a composer under the same rules as the class panel.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useRoomT } from '../../i18n/language';
import { ChatComposer, type ComposerEdit } from '../../chat/ChatComposer';
import { ChatLog, type RowActions } from '../../chat/ChatParts';
import { groupComposerLockKey } from '../../chat/group';
import { chatPanelOf, useChatSnapshot } from '../../chat/hooks';
import type { ChatStore } from '../../chat/store';
import type { ChatItem } from '../../chat/types';
import '../../chat/chat.css';

export interface HsChatBoxProps {
  store: ChatStore;
  groupName: string;
  /** Teacher broadcast notes, newest last. */
  notes: readonly { id: string; text: string }[];
  groupEnded: boolean;
  /** The student declined or left the group while the activity runs. */
  blocked: 'declined' | 'left' | null;
  /** A fine pointer (mouse): the placeholder names Enter. */
  finePointer?: boolean;
}

export function HsChatBox(p: HsChatBoxProps) {
  const t = useRoomT();
  const snap = useChatSnapshot(p.store);
  const panel = chatPanelOf(p.store);
  const view = useSyncExternalStore(panel.subscribe, panel.getSnapshot);
  const [edit, setEdit] = useState<ComposerEdit | null>(null);
  const opened = useRef(false);
  const lastNote = useRef(p.notes.at(-1)?.id ?? null);
  const items = useMemo(() => snap.classItems.filter((i) => i.kind !== 'JOINED' && (i.body || i.hidden || i.recalled)), [snap.classItems]);

  // Opens by itself once after the first load when there is something to read, and on every new note.
  useEffect(() => {
    if (opened.current || snap.status !== 'ready') return;
    opened.current = true;
    if (items.length || p.notes.length) panel.openChat({ tab: 'all' });
  }, [snap.status, items.length, p.notes.length, panel]);
  useEffect(() => {
    const id = p.notes.at(-1)?.id ?? null;
    if (id && id !== lastNote.current) panel.openChat({ tab: 'all' });
    lastNote.current = id;
  }, [p.notes, panel]);

  const actions: RowActions = useMemo(
    () => ({
      canChange: (key) => p.store.changeable(key),
      onEdit: (item: ChatItem) => setEdit({ key: item.key, text: item.body ?? '' }),
      onRecall: (item: ChatItem) => void p.store.recall(item.key),
      onRetry: (key) => void p.store.retry(key),
    }),
    [p.store],
  );

  if (p.blocked) {
    return (
      <section className="hs-chat" aria-label={t('grpHsChatH', { group: p.groupName })}>
        <p className="chat-lock" role="status">{t(p.blocked === 'declined' ? 'grpHsChatDeclined' : 'grpHsChatLeft')}</p>
      </section>
    );
  }
  const unread = snap.classUnread;
  if (!view.open) {
    return (
      <section className="hs-chat hs-chat-bar" aria-label={t('grpHsChatH', { group: p.groupName })}>
        <button type="button" aria-label={t('grpHsChatExpand')} onClick={() => panel.openChat({ tab: 'all' })}>
          <strong>{t('grpHsChatH', { group: p.groupName })}</strong>{' '}
          <span>{unread > 0 ? t('grpHsChatBarNew', { count: unread }) : items.length ? '' : t('grpHsChatBarEmpty')}</span>
        </button>
      </section>
    );
  }
  const lockKey = groupComposerLockKey({ groupEnded: p.groupEnded, sessionEnded: snap.session.ended, muted: snap.session.muted });
  return (
    <section className="hs-chat" aria-label={t('grpHsChatH', { group: p.groupName })}>
      <header className="chat-head">
        <h2>{t('grpHsChatH', { group: p.groupName })}</h2>
        <button type="button" className="chat-close" aria-label={t('grpHsChatCollapse')} onClick={panel.close}>
          –
        </button>
      </header>
      {p.notes.length ? (
        <ul className="hs-chat-notes">
          {p.notes.map((n) => (
            <li key={n.id}>{n.text}</li>
          ))}
        </ul>
      ) : null}
      <ChatLog
        items={items}
        t={t}
        label={t('groupsChatLog', { g: p.groupName })}
        actions={actions}
        present={() => true}
        classLog={false}
        empty={<p className="chat-empty">{t('grpHsChatEmpty')}</p>}
      />
      <ChatComposer
        store={p.store}
        target={{ kind: 'CLASS' }}
        t={t}
        placeholder={t(p.finePointer ? 'grpHsChatPhMouse' : 'grpHsChatPh')}
        lock={lockKey ? t(lockKey) : null}
        draft={view.drafts.get('all') ?? ''}
        onDraft={(text) => panel.setDraft('all', text)}
        edit={edit}
        onEditDone={() => setEdit(null)}
      />
    </section>
  );
}
