// The student's chat panel: the class log, private threads with teachers
// (and classmates when the school allows it), each with its composer.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { useRoomLanguage, useRoomT, type Lookup } from '../i18n/language';
import { chatCallName } from './names';
import { ChatComposer, type ComposerEdit } from './ChatComposer';
import { ChatLog, type RowActions } from './ChatParts';
import { chatPanelOf, useChatSnapshot } from './hooks';
import { dmOff, dmUnread, isTeacherRole, studentCanDirect, studentDirectTab, teacherOpened } from './rules';
import type { ChatStore } from './store';
import type { ChatContact, ChatItem, ChatPerson, ChatRole, ChatSnapshot, ChatThread } from './types';
import './chat.css';

export interface ChatPanelProps {
  store: ChatStore;
  /** Failures of a recall go to the room's toast. */
  onToast?(text: string): void;
}

/** Why the class composer takes no text, first match; null when open. */
export function classComposerLock(snap: ChatSnapshot, thread: { peer: ChatPerson; role: ChatRole } | null, present: (id: string) => boolean, t: Lookup): string | null {
  if (snap.session.ended) return t('chatEnded');
  if (snap.session.muted) return t('chatMutedHs');
  if (!thread) return snap.session.chatEnabled ? null : t('chatOffClassHs');
  if (!studentCanDirect(snap, thread.peer.id, thread.role)) return t('chatDirectNotAllowed');
  if (!present(thread.peer.id)) return t('chatPeerLeft', { name: thread.peer.fullName });
  return null;
}

const fold = (s: string) => s.normalize('NFD').replace(/\p{M}/gu, '').replace(/đ/g, 'd').replace(/Đ/g, 'D').toLowerCase();

function lastLine(th: ChatThread | undefined): string {
  const last = th?.items.filter((i) => i.body).at(-1);
  return last?.body?.replace(/\s+/g, ' ') ?? '';
}

function presence(snap: ChatSnapshot): (id: string) => boolean {
  if (snap.inRoom.size > 0) return (id) => snap.inRoom.has(id);
  const contacts = snap.contacts;
  if (!contacts) return () => true;
  const known = new Map([...contacts.teachers, ...contacts.classmates].map((c) => [c.person.id, c.inRoom]));
  return (id) => known.get(id) ?? true;
}

export function ChatPanel({ store, onToast }: ChatPanelProps) {
  const t = useRoomT();
  const language = useRoomLanguage();
  const snap = useChatSnapshot(store);
  const panel = chatPanelOf(store);
  const view = useSyncExternalStore(panel.subscribe, panel.getSnapshot);
  const [edit, setEdit] = useState<ComposerEdit | null>(null);
  const [query, setQuery] = useState('');
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);
  const present = useMemo(() => presence(snap), [snap]);
  const showDm = studentDirectTab(snap);
  const tab = view.tab === 'dm' && showDm ? 'dm' : 'all';

  const actions: RowActions = useMemo(
    () => ({
      canChange: (key) => store.changeable(key),
      onEdit: (item: ChatItem) => setEdit({ key: item.key, text: item.body ?? '' }),
      onRecall: (item: ChatItem) =>
        void store.recall(item.key).then((out) => {
          if (!out.ok) onToast?.(t('chatRecallFail'));
        }),
      onRetry: (key) => void store.retry(key),
    }),
    [store, onToast, t],
  );

  const threadPeer = useMemo(() => {
    if (tab !== 'dm' || !view.thread) return null;
    const th = snap.threads.get(view.thread);
    if (th) return { peer: th.peer, role: th.peerRole };
    const c = [...(snap.contacts?.teachers ?? []), ...(snap.contacts?.classmates ?? [])].find((x) => x.person.id === view.thread);
    return c ? { peer: c.person, role: c.role } : null;
  }, [tab, view.thread, snap]);

  // Back from a thread, focus goes to its row in the list.
  const box = useRef<HTMLElement>(null);
  const [returnTo, setReturnTo] = useState<string | null>(null);
  const leaveThread = useCallback(() => {
    setReturnTo(view.thread);
    panel.setThread(null);
  }, [view.thread, panel]);
  useLayoutEffect(() => {
    if (returnTo === null || threadPeer) return;
    setReturnTo(null);
    const rows = box.current ? [...box.current.querySelectorAll<HTMLElement>('[data-peer]')] : [];
    rows.find((r) => r.dataset.peer === returnTo)?.focus();
  }, [returnTo, threadPeer]);

  const onKeyDown = useCallback(
    (e: KeyboardEvent<HTMLElement>) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      if (threadPeer) leaveThread();
      else panel.close();
    },
    [threadPeer, panel, leaveThread],
  );

  if (!view.open) return null;
  const tabList: ('all' | 'dm')[] = showDm ? ['all', 'dm'] : ['all'];
  const onTabKey = (e: KeyboardEvent<HTMLButtonElement>, i: number) => {
    const n = tabList.length;
    const to = e.key === 'ArrowRight' ? (i + 1) % n : e.key === 'ArrowLeft' ? (i + n - 1) % n : e.key === 'Home' ? 0 : e.key === 'End' ? n - 1 : -1;
    if (to < 0) return;
    e.preventDefault();
    panel.setTab(tabList[to]!);
    tabs.current[to]?.focus();
  };
  const draftKey = threadPeer ? threadPeer.peer.id : 'all';
  const composer = (target: Parameters<typeof ChatComposer>[0]['target'], placeholder: string, hint?: string) => (
    <ChatComposer
      key={draftKey}
      store={store}
      target={target}
      t={t}
      placeholder={placeholder}
      lock={classComposerLock(snap, threadPeer, present, t)}
      draft={view.drafts.get(draftKey) ?? ''}
      onDraft={(text) => panel.setDraft(draftKey, text)}
      edit={edit}
      onEditDone={() => setEdit(null)}
      hint={hint}
      autoFocus
    />
  );

  return (
    <aside ref={box} className="chat-panel" aria-label={t('chatTitle')} onKeyDown={onKeyDown} data-chat-panel={tab}>
      <header className="chat-head">
        <h2>{t('chatTitle')}</h2>
        <button type="button" className="chat-close" aria-label={t('chatClose')} onClick={panel.close}>
          ×
        </button>
      </header>
      <div role="tablist" className="chat-tabs">
        {tabList.map((k, i) => {
          const count = k === 'all' ? snap.classUnread : dmUnread(snap);
          return (
            <button
              key={k}
              ref={(b) => { tabs.current[i] = b; }}
              role="tab"
              type="button"
              aria-selected={tab === k}
              tabIndex={tab === k ? 0 : -1}
              onClick={() => panel.setTab(k)}
              onKeyDown={(e) => onTabKey(e, i)}
            >
              {t(k === 'all' ? 'chatTabAll' : 'chatTabDm')}
              {count > 0 && tab !== k ? (
                <span className="chat-count">
                  {count}
                  <span className="kit-sr-only">{t('chatUnreadSr')}</span>
                </span>
              ) : null}
            </button>
          );
        })}
      </div>
      {snap.reconnecting ? <p className="chat-reconnect" role="status">{t('chatReconnect')}</p> : null}
      {snap.status === 'error' && snap.classItems.length === 0 ? (
        <div className="chat-error" role="alert">
          <strong>{t('chatErrTitle')}</strong>
          <p>{t('chatErrText')}</p>
          <button type="button" onClick={() => store.reload()}>{t('retry')}</button>
        </div>
      ) : tab === 'all' ? (
        <>
          <ChatLog items={snap.classItems} t={t} label={t('chatLogAll')} actions={actions} present={present} classLog />
          {composer({ kind: 'CLASS' }, t('chatPhAll'))}
        </>
      ) : threadPeer ? (
        <>
          <div className="chat-thread-head">
            <button type="button" aria-label={t('chatBack')} onClick={leaveThread}>←</button>
            <span className="chat-avatar" aria-hidden>{initials(threadPeer.peer.fullName)}</span>
            <strong>{isTeacherRole(threadPeer.role) ? `${t('chatTeacherTag')} ${threadPeer.peer.fullName}` : threadPeer.peer.fullName}</strong>
          </div>
          <ChatLog
            items={snap.threads.get(threadPeer.peer.id)?.items ?? []}
            t={t}
            label={t('chatLogDm', { name: threadPeer.peer.fullName })}
            actions={actions}
            present={present}
            classLog={false}
            before={isTeacherRole(threadPeer.role) ? null : <p className="chat-private">{t('chatPrivate')}</p>}
          />
          {composer(
            { kind: 'DIRECT', peer: threadPeer.peer, role: threadPeer.role },
            t('chatPhDm', { name: chatCallName(language, threadPeer.peer, threadPeer.role) }),
            isTeacherRole(threadPeer.role) ? undefined : t('chatNudge'),
          )}
        </>
      ) : (
        <DirectList snap={snap} t={t} query={query} setQuery={setQuery} present={present} open={(id) => panel.setThread(id)} />
      )}
    </aside>
  );
}

const initials = (name: string) =>
  name
    .split(/\s+/)
    .filter(Boolean)
    .slice(-2)
    .map((w) => w[0]!.toUpperCase())
    .join('');

function DirectList({ snap, t, query, setQuery, present, open }: { snap: ChatSnapshot; t: Lookup; query: string; setQuery(q: string): void; present(id: string): boolean; open(id: string): void }) {
  const threads = [...snap.threads.values()];
  const row = (c: { person: ChatPerson; role: ChatRole }, sub: string, disabled: boolean) => {
    const th = snap.threads.get(c.person.id);
    return (
      <li key={c.person.id}>
        <button type="button" className="chat-contact" disabled={disabled} onClick={() => open(c.person.id)} data-peer={c.person.id}>
          <span className="chat-avatar" aria-hidden>{initials(c.person.fullName)}</span>
          <span className="chat-contact-name">{isTeacherRole(c.role) ? `${t('chatTeacherTag')} ${c.person.fullName}` : c.person.fullName}</span>
          <span className="chat-contact-sub">{sub}</span>
          {th?.unread ? <span className="chat-count">{th.unread}<span className="kit-sr-only">{t('chatUnreadSr')}</span></span> : null}
        </button>
      </li>
    );
  };
  if (dmOff(snap.session)) {
    const opened = threads.filter(teacherOpened);
    if (!opened.length) return <p className="chat-empty">{t('chatOffDm')}</p>;
    return (
      <div className="chat-dm-list">
        <p className="chat-hint">{t('chatDmTeacherOnly')}</p>
        <h3>{t('chatTeachersH')}</h3>
        <ul>{opened.map((th) => row({ person: th.peer, role: th.peerRole }, lastLine(th), false))}</ul>
      </div>
    );
  }
  const teachers: ChatContact[] = snap.contacts?.teachers ?? [];
  const mates = snap.contacts?.classmates ?? [];
  const withMates = snap.session.directScope === 'TEACHERS_AND_CLASSMATES';
  const q = fold(query.trim());
  const match = (c: ChatContact) => !q || fold(c.person.fullName).includes(q);
  const done = mates.filter((c) => snap.threads.has(c.person.id) && match(c));
  const others = mates
    .filter((c) => !snap.threads.has(c.person.id) && match(c))
    .sort((a, b) => Number(present(b.person.id)) - Number(present(a.person.id)));
  return (
    <div className="chat-dm-list">
      {withMates ? (
        <>
          <p className="chat-hint">{t('chatNudge')}</p>
          <span className="chat-search">
            <input type="search" aria-label={t('chatSearch')} placeholder={t('chatSearch')} value={query} onChange={(e) => setQuery(e.target.value)} />
            {query ? <button type="button" aria-label={t('chatClearQ')} onClick={() => setQuery('')}>×</button> : null}
          </span>
        </>
      ) : null}
      <h3>{t('chatTeachersH')}</h3>
      <ul>
        {teachers.map((c) => {
          const here = present(c.person.id);
          const th = snap.threads.get(c.person.id);
          return row(c, here ? t(c.role === 'MAIN_TEACHER' ? 'chatMainRole' : 'chatTaRole') : t('chatNotIn'), !here && !th?.items.length);
        })}
      </ul>
      {withMates ? (
        <>
          {done.length ? (
            <>
              <h3>{t('chatDoneH')}</h3>
              <ul>{done.map((c) => row(c, present(c.person.id) ? lastLine(snap.threads.get(c.person.id)) : t('chatLeft'), false))}</ul>
            </>
          ) : null}
          <h3>{t('chatMatesH', { n: others.length })}</h3>
          <ul>{others.map((c) => row(c, present(c.person.id) ? '' : t('chatNotIn'), !present(c.person.id)))}</ul>
          {q && !done.length && !others.length ? (
            <p className="chat-empty">
              {t('chatNoMatch', { q: query.trim() })} <button type="button" onClick={() => setQuery('')}>{t('chatClearQ')}</button>
            </p>
          ) : null}
        </>
      ) : null}
    </div>
  );
}
