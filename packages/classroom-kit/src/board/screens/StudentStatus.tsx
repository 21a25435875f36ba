// The status chip above the board: what the student may do now.

import { Children, type ReactNode } from 'react';
import { Icon } from '../../components/icon';
import type { StudentMode } from '../model/perm';
import { levelAttr, type UiLevel } from './levels';
import { statusText } from './status-text';
import type { Translate } from './texts';
import './student.css';

export interface StudentStatusProps {
  t: Translate;
  level: UiLevel;
  mode: StudentMode;
  /** The board is closed (the class ended). */
  closed: boolean;
  onBack?: () => void;
  /** Reads the chip aloud; absent where the device has no voice. */
  onSpeak?: (text: string) => void;
  children?: ReactNode;
}

/** Whether the chip has anything to show: a lead pill or button, or extra content. */
export function statusSays(mode: StudentMode, closed: boolean, hasChildren: boolean): boolean {
  return closed || mode !== 'readonly' || hasChildren;
}

export function StudentStatus({ t, level, mode, closed, onBack, onSpeak, children }: StudentStatusProps) {
  const attr = levelAttr(level);
  let lead: ReactNode = null;
  if (closed) {
    lead = (
      <span className="bst-chip" data-tone="lock">
        <Icon name="ph-lock" small />
        <span className="bst-chip-text">{t('closedPill')}</span>
      </span>
    );
  } else if (mode === 'onboard') {
    lead = (
      <button type="button" className="bst-back" onClick={onBack}>
        {t('backSeat')}
      </button>
    );
  } else if (mode === 'granted' || mode === 'all') {
    const text = statusText(t, level, mode);
    lead = (
      <>
        <span className="bst-chip" data-tone="primary" title={text}>
          <Icon name="ph-pencil-simple" small />
          <span className="bst-chip-text">{text}</span>
        </span>
        {level === 'G1_2' && onSpeak && (
          <button type="button" className="bst-speak" aria-label={t('readAloud')} title={t('readAloud')} onClick={() => onSpeak(text)}>
            <Icon name="ph-speaker-high" small />
          </button>
        )}
      </>
    );
  }
  if (!statusSays(mode, closed, Children.toArray(children).length > 0)) return null;
  return (
    <div className="bst-status" data-ui-level={attr} data-mode={closed ? 'closed' : mode}>
      {lead}
      {children}
    </div>
  );
}
