// The group's task: what to do, the teacher's pages, the questions, the
// hand-in and presenting buttons, and the tasks given before this one.

import { useEffect, useRef, useState } from 'react';
import { Button } from '../../components/button';
import { useRoomT } from '../../i18n/language';
import { realTimers, type Timers } from '../../logic/reconnect';
import { clock } from '../../logic/time';
import { TASK_CHANGED_MS } from '../groups/constants';
import type { GroupAttachment, GroupTask, MyGroupView } from '../groups/types';
import { useRoomSpeech } from '../../screens/student-room/read-aloud';
import { submitLookOf } from './group-room-rules';

export interface HsTaskCardProps {
  my: MyGroupView;
  little: boolean;
  remainS: number | null;
  hasInk: boolean;
  /** Counts task changes (the router's). */
  taskSeq: number;
  onSubmit?: () => void;
  present?: (on: boolean) => void;
  onOpen?: (a: GroupAttachment) => void;
  /** A page's picture as the group board draws it, else null (the card shows a page icon). */
  thumbOf?: (pageId: string) => string | null;
  timers?: Timers;
  /** The room's language, for reading the task aloud. */
  language?: string;
}

/** The tasks before the current one, newest first. */
export function earlierTasksOf(tasks: readonly GroupTask[]): GroupTask[] {
  const sorted = [...tasks].sort((a, b) => b.no - a.no);
  return sorted.slice(1);
}

export function HsTaskCard({ my, little, remainS, hasInk, taskSeq, onSubmit, present, onOpen, thumbOf, timers = realTimers, language = 'VI' }: HsTaskCardProps) {
  const t = useRoomT();
  const speech = useRoomSpeech(language);
  const changed = useChangedPill(taskSeq, timers);
  const [prevOpen, setPrevOpen] = useState(false);
  const [presentBusy, setPresentBusy] = useState(false);
  const running = my.status === 'RUNNING';
  const earlier = earlierTasksOf(my.tasks);
  const latestNo = [...my.tasks].sort((a, b) => b.no - a.no)[0]?.no ?? null;
  const attachments = my.attachments.filter((a) => a.pageIds.length > 0);
  const text = my.task ?? '';
  const empty = !text && attachments.length === 0 && my.questions.length === 0 && !my.nextTask && earlier.length === 0;
  const timeUp = running && remainS !== null && remainS <= 0;
  if (empty) return little && timeUp ? <p className="hs-task-up" role="status">{t('groupsKidTimeUp')}</p> : null;
  const look = submitLookOf({ submitted: !!my.submittedAt, remainS, hasInk });
  const requested = !!my.presentRequestedAt;
  const showActions = running && ((my.submitRequired && onSubmit) || present);
  const askPresent = present
    ? () => {
        setPresentBusy(true);
        Promise.resolve(present(!requested)).finally(() => setPresentBusy(false));
      }
    : undefined;
  return (
    <section className="hs-task" data-part="group-task">
      <header>
        <h3>{t('grpHsTaskH')}</h3>
        {earlier.length > 0 && latestNo !== null ? <span className="hs-task-latest">{t('grpHsTaskLatest', { n: latestNo })}</span> : null}
        {changed ? <span className="pill warn" data-part="group-task-changed">{t('groupsChanged')}</span> : null}
        {my.submittedAt ? <span className="pill" data-part="group-submitted">{t('grpHsSubmittedAt', { at: clock(Date.parse(my.submittedAt)) })}</span> : null}
      </header>
      {little && timeUp ? <p className="hs-task-up">{t('groupsKidTimeUp')}</p> : null}
      {my.nextTask ? <p className="hs-task-next">{t('grpHsNext', { next: my.nextTask })}</p> : null}
      {text ? <p className="hs-task-text" data-part="group-task-text">{text}</p> : null}
      {little && text && speech.can ? (
        <Button student variant="secondary" data-part="group-task-speak" onClick={() => speech.say(text)}>
          <i className="ph ph-speaker-high" aria-hidden="true" />
          {t('bSpeak')}
        </Button>
      ) : null}
      <Attachments list={attachments} onOpen={onOpen} thumbOf={thumbOf} />
      <Questions list={my.questions} />
      {showActions ? (
        <div className="hs-task-actions">
          {my.submitRequired && onSubmit ? (
            <>
              <Button student variant={look.primary ? 'primary' : 'secondary'} data-part="group-submit" onClick={onSubmit}>
                {t(look.key)}
              </Button>
              {look.nudge ? <p className="hs-task-nudge">{t(little ? 'grpHsSubmitTimeUpNudgeLittle' : 'grpHsSubmitTimeUpNudge')}</p> : null}
            </>
          ) : null}
          {askPresent ? (
            <Button student variant={requested ? 'primary' : 'secondary'} aria-pressed={requested} busy={presentBusy} data-part="group-present" onClick={askPresent}>
              {t(requested ? 'grpHsPresentUndo' : 'grpHsPresentReq')}
            </Button>
          ) : null}
        </div>
      ) : null}
      {earlier.length > 0 ? (
        <div className="hs-task-prev">
          <Button student variant="ghost" aria-expanded={prevOpen} onClick={() => setPrevOpen((o) => !o)}>
            {prevOpen ? t('grpHsTaskPrevHide') : t('grpHsTaskPrevShow', { count: earlier.length })}
          </Button>
          {prevOpen ? (
            <ol>
              {earlier.map((x) => (
                <li key={x.no}>
                  <strong>{t('grpHsTaskPrevItem', { n: x.no, at: x.assignedAt ? clock(Date.parse(x.assignedAt)) : '' })}</strong>
                  <p>{x.text}</p>
                  <Attachments list={x.attachments.filter((a) => a.pageIds.length > 0)} onOpen={onOpen} thumbOf={thumbOf} />
                  <Questions list={x.questions} />
                </li>
              ))}
            </ol>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}

function Attachments({ list, onOpen, thumbOf }: { list: readonly GroupAttachment[]; onOpen?: (a: GroupAttachment) => void; thumbOf?: (pageId: string) => string | null }) {
  const t = useRoomT();
  if (list.length === 0) return null;
  return (
    <ul className="hs-task-atts">
      {list.map((a) => {
        const title = a.title ?? t('groupsAttachPage');
        const thumb = thumbOf?.(a.pageIds[0]!) ?? null;
        return (
          <li key={a.id}>
            <button type="button" className="hs-task-att" aria-label={t('grpHsAttThumbOpen', { title })} onClick={onOpen ? () => onOpen(a) : undefined}>
              {thumb ? <img className="hs-task-att-thumb" src={thumb} alt="" data-part="group-att-thumb" /> : <i className="ph ph-file" aria-hidden="true" />}
              <span>{title}</span>
              <small>{t('grpHsAttThumbSub', { count: a.pageIds.length })}</small>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function Questions({ list }: { list: readonly string[] }) {
  const t = useRoomT();
  if (list.length === 0) return null;
  return (
    <div className="hs-task-q">
      <h4>{t('grpHsDiscuss')}</h4>
      <ul>
        {list.map((q, i) => (
          <li key={i}>{q}</li>
        ))}
      </ul>
    </div>
  );
}

/** True for 10 s after each task change seen here (not for the task found on entering). */
function useChangedPill(taskSeq: number, timers: Timers): boolean {
  const first = useRef(taskSeq);
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (taskSeq === first.current) return;
    setOn(true);
    const h = timers.setTimeout(() => setOn(false), TASK_CHANGED_MS);
    return () => timers.clearTimeout(h);
  }, [taskSeq, timers]);
  return on;
}
