// The bodies of the student's item tabs: the class board's pages, the
// materials, their own work, their group's work and their quiz results.

import { useMemo, useState } from 'react';
import { Button, Icon, StatusPill } from '../components/index';
import { Dialog } from '../components/dialog';
import { useReviewT } from '../i18n/language';
import { givenName } from '../logic/names';
import { clock } from '../logic/time';
import { AnswerText, dollarRuns, RichText } from '../math-text';
import { frameKindOf, optionTags } from './logic';
import { itemTitle, PageStrip, ReviewFrame, Thumb, useMaterialPages, useQuizRunPicker } from './ReviewParts';
import type { ReviewItem, ReviewQuizQuestion, TabData } from './types';

const timeOf = (iso: string | null | undefined) => {
  const ms = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(ms) ? clock(ms) : '—';
};

export function BoardTab({ data }: { data: TabData }) {
  const t = useReviewT();
  // Quiz correction boards are shown as board pages.
  const items = data.items.filter((i) => i.kind === 'BOARD' || i.kind === 'QUIZ');
  return <PageStrip items={items} empty={t('boardEmpty')} />;
}

const MATERIAL_ICONS = { pdf: 'ph-book-open', image: 'ph-eye', audio: 'ph-speaker-high', link: 'ph-arrow-right', other: 'ph-monitor' } as const;

function MaterialView({ item }: { item: ReviewItem }) {
  const t = useReviewT();
  const pages = useMaterialPages(item, (n) => t('page', { n }));
  if (pages === undefined) {
    return (
      <p className="rv-frame-note" role="status">
        {t('preparing')}
      </p>
    );
  }
  if (pages) return <PageStrip items={pages} />;
  return (
    <section className="rv-large" data-part="review-large" data-item={item.id}>
      <header className="rv-large-head">
        <h2>{item.title}</h2>
        <StatusPill icon="ph-eye">{t('viewOnly')}</StatusPill>
      </header>
      <ReviewFrame item={item} />
    </section>
  );
}

export function MaterialsTab({ data, staff }: { data: TabData; staff?: boolean }) {
  const t = useReviewT();
  const items = data.items.filter((i) => i.kind === 'MATERIAL');
  const [selected, setSelected] = useState(0);
  const current = items[Math.min(selected, items.length - 1)];
  if (!current) return <p className="rv-empty">{t('materialsEmpty')}</p>;
  return (
    <div className="rv-materials" data-part="review-materials">
      <ul className="rv-material-list">
        {items.map((it, i) => (
          <li key={it.id}>
            <button type="button" className="rv-material" aria-current={it === current ? 'true' : undefined} data-item={it.id} onClick={() => setSelected(i)}>
              <Icon name={MATERIAL_ICONS[frameKindOf(it.mime)]} />
              <span>{it.title}</span>
              {staff && it.visibleToStudentsAtEnd != null ? <small className="rv-note">{t(it.visibleToStudentsAtEnd ? 'shownToStudents' : 'hiddenFromStudents')}</small> : null}
            </button>
          </li>
        ))}
      </ul>
      <MaterialView key={current.id} item={current} />
    </div>
  );
}

function WorkCard({ pages, onOpen }: { pages: readonly ReviewItem[]; onOpen: () => void }) {
  const t = useReviewT();
  const first = pages[0]!;
  return (
    <button type="button" className="rv-work-card" data-part="review-work" data-item={first.id} onClick={onOpen}>
      <Thumb item={first} title={itemTitle(t, first)} />
      <span>{t('pager', { n: 1, m: pages.length })}</span>
    </button>
  );
}

function WorkDialog({ pages, onClose }: { pages: readonly ReviewItem[]; onClose: () => void }) {
  const t = useReviewT();
  const [at, setAt] = useState(0);
  const page = pages[at]!;
  return (
    <Dialog
      title={t('mineTitle')}
      className="rv-work-dialog"
      onCancel={onClose}
      actions={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('close')}
          </Button>
          {pages.length > 1 ? (
            <span className="rv-pager" data-part="review-pager">
              <Button variant="ghost" icon="ph-caret-left" aria-label={t('prevPage')} disabled={at === 0} onClick={() => setAt(at - 1)} />
              <span>{t('pager', { n: at + 1, m: pages.length })}</span>
              <Button variant="ghost" icon="ph-caret-right" aria-label={t('nextPage')} disabled={at === pages.length - 1} onClick={() => setAt(at + 1)} />
            </span>
          ) : null}
        </>
      }
    >
      <StatusPill icon="ph-eye">{t('viewOnly')}</StatusPill>
      <ReviewFrame key={page.id} item={page} />
      <p className="rv-note">{t('mineNote')}</p>
    </Dialog>
  );
}

export function WorksTab({ data, openWorkId, onOpenWork, onCloseWork }: { data: TabData; openWorkId?: string | null; onOpenWork?: (id: string) => void; onCloseWork?: () => void }) {
  const t = useReviewT();
  const [ownOpen, setOwnOpen] = useState<string | null>(null);
  const open = openWorkId !== undefined ? openWorkId : ownOpen;
  const byOwner = useMemo(() => {
    const m = new Map<string, ReviewItem[]>();
    for (const it of data.items.filter((i) => i.kind === 'WORKSPACE')) {
      const key = it.ownerName ?? '';
      m.set(key, [...(m.get(key) ?? []), it]);
    }
    return [...m.entries()];
  }, [data.items]);
  if (byOwner.length === 0) return <p className="rv-empty">{t('mineEmpty')}</p>;
  const opened = byOwner.find(([owner]) => owner === open)?.[1];
  return (
    <div className="rv-works" data-part="review-works">
      <div className="rv-work-grid">
        {byOwner.map(([owner, pages]) => (
          <WorkCard key={owner} pages={pages} onOpen={() => (onOpenWork ? onOpenWork(owner) : setOwnOpen(owner))} />
        ))}
      </div>
      <p className="rv-note">{t('mineGridNote')}</p>
      {opened ? <WorkDialog pages={opened} onClose={() => (onCloseWork ? onCloseWork() : setOwnOpen(null))} /> : null}
    </div>
  );
}

export function GroupsTab({ data }: { data: TabData }) {
  const t = useReviewT();
  const rounds = data.groupRounds.filter((r) => r.groups.length > 0);
  const [selected, setSelected] = useState(0);
  const round = rounds[Math.min(selected, rounds.length - 1)];
  if (!round) return <p className="rv-empty">{t('groupEmpty')}</p>;
  const group = round.groups[0]!;
  const works = data.items
    .filter((i) => i.kind === 'GROUP_BOARD' && i.groupRunNo === round.roundNo && i.groupId === group.groupId)
    .sort((a, b) => (a.seqInGroup ?? 0) - (b.seqInGroup ?? 0));
  const caption = `${group.label} · ${group.memberNames.map((n) => givenName(n, true)).join(', ')}`;
  return (
    <div className="rv-groups" data-part="review-groups">
      <div className="rv-rounds" role="group">
        {rounds.map((r, i) => (
          <Button key={r.roundNo} variant={r === round ? 'primary' : 'secondary'} aria-pressed={r === round} onClick={() => setSelected(i)}>
            {t('round', { n: r.roundNo, time: `${timeOf(r.startedAt)}–${timeOf(r.endedAt)}` })}
          </Button>
        ))}
      </div>
      {round.task ? (
        <p className="rv-task">
          <MathText text={round.task} lines />
        </p>
      ) : null}
      <PageStrip key={round.roundNo} items={works} caption={caption} empty={t('groupEmpty')} />
    </div>
  );
}

// Stands in for the teacher's title in a translated sentence, so the title can be drawn with its formulas.
const TITLE_SLOT = '\u0000';

/** A translated sentence around the teacher's title, the title's formulas drawn. */
function TitledText({ sentence, title }: { sentence: string; title: string }) {
  const at = sentence.indexOf(TITLE_SLOT);
  if (at < 0) return <>{sentence}</>;
  return (
    <>
      {sentence.slice(0, at)}
      <MathText text={title} />
      {sentence.slice(at + TITLE_SLOT.length)}
    </>
  );
}

/** Teacher text with formulas between dollar signs, the formulas drawn as on the board. */
export function MathText({ text, lines }: { text: string; lines?: boolean }) {
  const runs = useMemo(() => dollarRuns(text), [text]);
  return <RichText runs={runs} lines={lines} />;
}

/** A short answer's key: the teacher's text with dollar signs, else typed keys read as the quiz reads answers. */
export function KeyText({ text }: { text: string }) {
  return text.includes('$') ? <MathText text={text} /> : <AnswerText text={text} />;
}

const TYPE_KEYS: Record<string, string> = { SINGLE: 'typeSingle', MULTI: 'typeMulti', TRUE_FALSE: 'typeTrueFalse', SHORT: 'typeShort' };

function QuestionCard({ q }: { q: ReviewQuizQuestion }) {
  const t = useReviewT();
  const mark = q.myCorrect == null ? null : q.myCorrect;
  return (
    <li className="rv-question" data-part="review-question" data-item={q.itemNo}>
      <header>
        {mark !== null ? (
          <span className="rv-mark" data-tone={mark ? 'right' : 'wrong'} aria-label={t(mark ? 'right' : 'wrong')}>
            <Icon name={mark ? 'ph-check' : 'ph-x'} small />
          </span>
        ) : null}
        <strong>{t('question', { n: q.itemNo })}</strong>
        <span className="rv-qtype">{TYPE_KEYS[q.type] ? t(TYPE_KEYS[q.type]!) : q.type}</span>
      </header>
      <p className="rv-prompt">
        <MathText text={q.prompt} lines />
      </p>
      {q.imageRef ? <img className="rv-qimage" src={q.imageRef} alt="" draggable={false} /> : null}
      {q.type === 'SHORT' ? (
        <ul className="rv-options">
          {q.myText ? (
            <li>
              “<AnswerText text={q.myText} />”{' '}
              <span className="rv-tag">{!q.keyVisible || q.myCorrect == null ? t('chose') : t(q.myCorrect ? 'choseRight' : 'choseWrong')}</span>
            </li>
          ) : null}
          {q.keyVisible && q.myCorrect !== true && q.trueAnswer ? (
            <li>
              <KeyText text={q.trueAnswer} /> <span className="rv-tag" data-tone="correct">{t('correct')}</span>
            </li>
          ) : null}
        </ul>
      ) : (
        <ul className="rv-options">
          {q.options.map((o) => (
            <li key={o.index} data-part="review-option">
              <MathText text={o.text} />
              {optionTags(q, o).map((tag) => (
                <span key={tag} className="rv-tag" data-tone={tag}>
                  {t(tag)}
                </span>
              ))}
            </li>
          ))}
        </ul>
      )}
      {!q.keyVisible ? <p className="rv-note">{t('keyHidden')}</p> : null}
    </li>
  );
}

export function QuizTab({ data, participated }: { data: TabData; participated: boolean }) {
  const t = useReviewT();
  const { run, picker } = useQuizRunPicker(data.quizRuns);
  if (!run) return <p className="rv-empty">{participated ? t('quizEmpty') : t('quizNotPart')}</p>;
  const correct = run.questions.filter((q) => q.myCorrect === true).length;
  return (
    <div className="rv-quiz" data-part="review-quiz">
      {picker}
      <h2>
        <TitledText sentence={t('quizTitle', { title: TITLE_SLOT })} title={run.quizTitle} />
      </h2>
      <p>{t('quizScore', { c: correct, t: run.itemCount })}</p>
      {run.quizDeleted ? <p className="rv-note">{t('quizDeleted')}</p> : null}
      <ol className="rv-questions">
        {run.questions.map((q) => (
          <QuestionCard key={q.itemNo} q={q} />
        ))}
      </ol>
    </div>
  );
}
