// The pieces of a chat log: message text with links and the six emoji,
// one row, and the log that sticks to the bottom.
import { memo, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Lookup } from '../i18n/language';
import { openExternalLink } from '../logic/external-link';
import { clock } from '../logic/time';
import { isBigEmoji } from './compose';
import { CHAT_EMOJI } from './emoji';
import { EmojiPicture } from './EmojiPicture';
import { splitLinks } from './links';
import type { ChatItem } from './types';

export const AT_BOTTOM_PX = 48;
/**
 * Rows drawn at first, a few panels full; scrolling to the top draws this
 * many more. Opening a long log lays out only these (the cost of opening
 * grows with the rows drawn, not with the log).
 */
export const LOG_WINDOW = 40;

const EMOJI_SPLIT = new RegExp(`(${CHAT_EMOJI.map((e) => e.char).join('|')})`, 'u');
const EMOJI_OF = new Map(CHAT_EMOJI.map((e) => [e.char, e]));

function withEmoji(text: string, t: Lookup, at: string): ReactNode[] {
  return text.split(EMOJI_SPLIT).map((part, i) => {
    const e = EMOJI_OF.get(part);
    return e ? (
      <EmojiPicture key={`${at}-${i}`} emoji={e} label={t(e.srKey)} />
    ) : (
      part
    );
  });
}

export function MessageBody({ body, t }: { body: string; t: Lookup }) {
  const big = isBigEmoji(body);
  return (
    <span className={big ? 'chat-body chat-body-big' : 'chat-body'}>
      {splitLinks(body).map((p, i) =>
        p.href ? (
          <a key={i} href={p.href} target="_blank" rel="noopener noreferrer" onClick={(e) => openExternalLink(e, p.href)}>
            {p.text}
            <span className="kit-sr-only"> {t('chatLinkSr')}</span>
          </a>
        ) : (
          withEmoji(p.text, t, String(i))
        ),
      )}
    </span>
  );
}

const SYSTEM_KEY: Record<string, string> = { CHAT_OFF: 'chatSysClassOff', CHAT_ON: 'chatSysClassOn', DIRECT_OFF: 'chatSysDmOff', DIRECT_ON: 'chatSysDmOn' };

export interface RowActions {
  canChange(key: string): boolean;
  onEdit(item: ChatItem): void;
  onRecall(item: ChatItem): void;
  onRetry(key: string): void;
}

function roleTag(item: ChatItem, t: Lookup): string | null {
  if (item.senderRole === 'MAIN_TEACHER') return t('chatTeacherTag');
  if (item.senderRole === 'ASSISTANT') return t('chatTaRole');
  return null;
}

function OwnMenu({ item, t, actions }: { item: ChatItem; t: Lookup; actions: RowActions }) {
  const [open, setOpen] = useState<'menu' | 'ask' | null>(null);
  if (!actions.canChange(item.key)) return null;
  return (
    <span className="chat-menu">
      <button type="button" className="chat-more" aria-label={t('chatMsgMenu', { name: t('chatYou') })} aria-expanded={open !== null} onClick={() => setOpen(open ? null : 'menu')}>
        …
      </button>
      {open === 'menu' ? (
        <span role="menu" className="chat-menu-list">
          <button type="button" role="menuitem" onClick={() => { setOpen(null); actions.onEdit(item); }}>
            {t('chatEdit')}
          </button>
          <button type="button" role="menuitem" onClick={() => setOpen('ask')}>
            {t('chatRecall')}
          </button>
        </span>
      ) : null}
      {open === 'ask' ? (
        <span role="group" className="chat-menu-list" aria-label={t('chatRecallAsk')}>
          <strong>{t('chatRecallAsk')}</strong>
          <span>{t('chatRecallAskText')}</span>
          <button type="button" onClick={() => { setOpen(null); actions.onRecall(item); }}>
            {t('chatRecall')}
          </button>
          <button type="button" onClick={() => setOpen(null)}>
            {t('chatRecallCancel')}
          </button>
        </span>
      ) : null}
    </span>
  );
}

export const ChatRow = memo(function ChatRow({ item, t, actions, present, classLog }: { item: ChatItem; t: Lookup; actions: RowActions; present: boolean; classLog: boolean }) {
  if (item.kind === 'JOINED') return <li className="chat-joined" data-chat-item="joined">{t('chatJoined', { t: clock(Date.parse(item.createdAt)) })}</li>;
  const time = item.state === 'sent' ? clock(Date.parse(item.createdAt)) : null;
  if (item.kind === 'SYSTEM') {
    return (
      <li className="chat-system" data-chat-item={item.key}>
        {t(SYSTEM_KEY[item.system ?? ''] ?? 'chatSysClassOff', { who: t('chatSysWho'), t: time ?? '' })}
      </li>
    );
  }
  const tag = roleTag(item, t);
  let content: ReactNode;
  if (item.recalled) content = <em className="chat-gone">{t(item.mine ? 'chatRecalledMine' : 'chatRecalled')}</em>;
  else if (item.hidden) content = <em className="chat-gone">{t('chatHidden', { who: t('chatHiddenWho') })}</em>;
  else content = <MessageBody body={item.body ?? ''} t={t} />;
  return (
    <li className={item.mine ? 'chat-row chat-mine' : 'chat-row'} data-chat-item={item.key} data-state={item.state}>
      {item.mine ? <span className="kit-sr-only">{t('chatYou')}: </span> : (
        <span className="chat-name">
          {item.sender.fullName}
          {tag ? <span className="chat-tag"> · {tag}</span> : null}
          {classLog && !tag && !present ? <span className="chat-left"> · {t('chatLeft')}</span> : null}
        </span>
      )}
      <span className="chat-bubble">{content}</span>
      <span className="chat-meta">
        {time ? <time>{time}</time> : null}
        {item.edited && !item.recalled && !item.hidden ? <span className="chat-edited"> · {t('chatEdited')}</span> : null}
        {item.state === 'sending' ? <span>{t('chatSending')}</span> : null}
        {item.state === 'error' ? (
          <span className="chat-failed" role="status">
            {t(item.failure === 'server' ? 'chatFailedServer' : 'chatFailed')}{' '}
            <button type="button" onClick={() => actions.onRetry(item.key)}>
              {t('chatResend')}
            </button>
          </span>
        ) : null}
      </span>
      {item.mine && item.state === 'sent' && !item.recalled && !item.hidden ? <OwnMenu item={item} t={t} actions={actions} /> : null}
    </li>
  );
});

export function ChatLog({
  items, t, label, actions, present, classLog, before, empty,
}: {
  items: readonly ChatItem[];
  t: Lookup;
  label: string;
  actions: RowActions;
  present(id: string): boolean;
  classLog: boolean;
  before?: ReactNode;
  /** In place of the usual empty state. */
  empty?: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const [below, setBelow] = useState(false);
  const [limit, setLimit] = useState(LOG_WINDOW);
  const grew = useRef<{ height: number; top: number } | null>(null);
  const anySent = items.some((i) => i.kind !== 'JOINED' && i.state === 'sent');
  const all = anySent ? items : items.filter((i) => i.kind !== 'JOINED');
  const shown = all.length > limit ? all.slice(-limit) : all;
  const last = shown.at(-1);
  useLayoutEffect(() => {
    const el = ref.current;
    const g = grew.current;
    if (!el || !g) return;
    grew.current = null;
    // Earlier rows drawn above: the rows in view stay where they were.
    el.scrollTop = el.scrollHeight - g.height + g.top;
  }, [limit]);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    if (atBottom.current || (last?.mine && last.state !== 'sent')) {
      el.scrollTop = el.scrollHeight;
      setBelow(false);
    } else setBelow(true);
  }, [shown.length, last?.key, last]);
  useEffect(() => {
    const el = ref.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, []);
  const onScroll = () => {
    const el = ref.current;
    if (!el) return;
    atBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight <= AT_BOTTOM_PX;
    if (atBottom.current) setBelow(false);
    if (el.scrollTop < AT_BOTTOM_PX && all.length > limit && !grew.current) {
      grew.current = { height: el.scrollHeight, top: el.scrollTop };
      setLimit(limit + LOG_WINDOW);
    }
  };
  return (
    <div className="chat-log-wrap">
      <div ref={ref} className="chat-log" role="log" aria-live="polite" aria-label={label} onScroll={onScroll}>
        {before}
        {shown.length === 0 && empty ? (
          empty
        ) : shown.length === 0 ? (
          <p className="chat-empty">
            <strong>{t('chatEmpty')}</strong> {t('chatEmptyText')}
          </p>
        ) : (
          <ul>
            {shown.map((i) => (
              <ChatRow key={i.key} item={i} t={t} actions={actions} present={present(i.sender.id)} classLog={classLog} />
            ))}
          </ul>
        )}
      </div>
      {below ? (
        <button
          type="button"
          className="chat-new-below"
          onClick={() => {
            const el = ref.current;
            if (el) el.scrollTop = el.scrollHeight;
            atBottom.current = true;
            setBelow(false);
          }}
        >
          {t('chatNewBelow')}
        </button>
      ) : null}
    </div>
  );
}
