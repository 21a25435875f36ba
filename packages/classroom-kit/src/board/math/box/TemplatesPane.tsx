// The templates tab: search, the student's own templates with the save
// form, then the built-in gallery.

import { useState } from 'react';
import type { PackItem } from '../packs';
import { deleteMathTemplate, saveMathTemplate, TEMPLATE_NAME_MAX, useMathTemplates, type MathTemplate } from '../templates';
import { FAMILY_NAME } from './constants';
import { Glyph } from './Glyph';
import { fold } from './suggest';
import type { BoxT } from './texts';

export const matchesQuery = (q: string, name: string, shortcut: string | null): boolean => {
  const f = fold(q.trim());
  return f === '' || fold(name).includes(f) || (shortcut ?? '').toLowerCase().startsWith(f);
};

interface Props {
  t: BoxT;
  gallery: readonly PackItem[];
  family: string;
  grade: number;
  /** The source is empty, or it has an issue. */
  blocked: 'empty' | 'issue' | null;
  latexNow: () => string;
  onPick: (item: PackItem) => void;
  onUse: (t: MathTemplate) => void;
  backToField: () => void;
}

export function TemplatesPane({ t, gallery, family, grade, blocked, latexNow, onPick, onUse, backToField }: Props) {
  const store = useMathTemplates();
  const [q, setQ] = useState('');
  const [form, setForm] = useState(false);
  const [name, setName] = useState('');
  const [key, setKey] = useState('');
  const [err, setErr] = useState<string | null>(null);
  const [saved, setSaved] = useState<MathTemplate | null>(null);
  const mine = store.items.filter((m) => matchesQuery(q, m.name, m.shortcut));
  const built = gallery.filter((i) => matchesQuery(q, i.label, i.tabKeyword));
  const close = () => {
    setForm(false);
    setErr(null);
  };
  const save = async () => {
    const shortcut = key.trim().toLowerCase() || null;
    const answer = await saveMathTemplate({ name: name.trim(), shortcut, latex: latexNow() });
    if (!answer.ok) {
      setErr(t(`mathBoxTpl_${answer.reason}`, { key: shortcut ?? '' }));
      return;
    }
    setSaved(answer.template);
    setName('');
    setKey('');
    close();
    backToField();
  };
  const formKeys = (e: React.KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
    }
  };
  return (
    <div className="mbx-tpl">
      <input
        className="mbx-search"
        type="search"
        placeholder={t('mathBoxSearch')}
        aria-label={t('mathBoxSearch')}
        value={q}
        onChange={(e) => setQ(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            backToField();
          }
        }}
      />
      {store.available && (
        <section className="mbx-mine">
          <div className="mbx-head">
            <span>{t('mathBoxMine')}</span>
            <button type="button" className="mbx-link" title={t('mathBoxSaveAsTitle')} onClick={() => setForm(true)}>
              {t('mathBoxSaveAs')}
            </button>
          </div>
          {saved && (
            <p className="mbx-saved" role="status">
              {saved.shortcut ? t('mathBoxSaved', { name: saved.name, key: saved.shortcut }) : t('mathBoxSavedPlain', { name: saved.name })}
            </p>
          )}
          {form &&
            (blocked ? (
              <div className="mbx-form" onKeyDown={formKeys}>
                <p>{blocked === 'empty' ? t('mathBoxSaveEmpty') : t('mathBoxSaveBad')}</p>
                <button type="button" onClick={close}>
                  {t('mathBoxClose')}
                </button>
              </div>
            ) : (
              <form
                className="mbx-form"
                onKeyDown={formKeys}
                onSubmit={(e) => {
                  e.preventDefault();
                  void save();
                }}
              >
                <Glyph latex={latexNow()} label={latexNow()} />
                <label>
                  {t('mathBoxTplName')}
                  <input value={name} maxLength={TEMPLATE_NAME_MAX} placeholder={t('mathBoxTplNamePh')} onChange={(e) => setName(e.target.value)} autoFocus />
                </label>
                <label>
                  {t('mathBoxTplKey')}
                  <input value={key} maxLength={12} placeholder={t('mathBoxTplKeyPh')} onChange={(e) => setKey(e.target.value)} />
                </label>
                {err && (
                  <p className="mbx-err" role="alert">
                    {err}
                  </p>
                )}
                <div className="mbx-row">
                  <button type="button" onClick={close}>
                    {t('mathBoxCancel')}
                  </button>
                  <button type="submit" className="mbx-primary">
                    {t('mathBoxTplSave')}
                  </button>
                </div>
              </form>
            ))}
          {store.items.length === 0 && q.trim() === '' ? (
            <p className="mbx-note">{t('mathBoxNoMine')}</p>
          ) : (
            <div className="mbx-grid">
              {mine.map((m) => (
                <div key={m.id} className="mbx-own">
                  <button type="button" className="mbx-item" aria-label={m.name} onClick={() => onUse(m)}>
                    <span className="mbx-item-name">
                      {m.name}
                      {m.shortcut && <kbd>{m.shortcut}</kbd>}
                    </span>
                    <Glyph latex={m.latex} label={m.name} />
                  </button>
                  <button
                    type="button"
                    className="mbx-del"
                    title={t('mathBoxDelTpl')}
                    aria-label={t('mathBoxDelTplName', { name: m.name })}
                    onClick={() => void deleteMathTemplate(m.id)}
                  >
                    ✕
                  </button>
                </div>
              ))}
            </div>
          )}
          {mine.length === 0 && q.trim() !== '' && <p className="mbx-note">{t('mathBoxNoMatch')}</p>}
        </section>
      )}
      <div className="mbx-head">{t('mathBoxBuiltin', { family: FAMILY_NAME[family] ?? FAMILY_NAME.OTHER!, grade: grade || '' })}</div>
      <div className="mbx-grid">
        {built.map((i) => (
          <button key={i.id} type="button" className="mbx-item" aria-label={i.label} onClick={() => onPick(i)}>
            <span className="mbx-item-name">
              {i.label}
              {i.tabKeyword && <kbd>{i.tabKeyword}</kbd>}
            </span>
            {i.action !== 'column' && <Glyph latex={i.latex} label={i.label} />}
          </button>
        ))}
      </div>
    </div>
  );
}
