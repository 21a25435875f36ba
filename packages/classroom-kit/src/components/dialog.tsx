// A confirmation over the screen: a scrim that takes the pointer, one card
// that keeps Tab inside, Escape for the safe answer, and the focus given
// back to where it was when the card goes.

import { useEffect, useId, useRef, type ReactNode } from 'react';
import { cx } from './class-names';
import { focusables, trapTab, useReturnFocus } from './focus';

export interface DialogProps {
  title: ReactNode;
  text?: ReactNode;
  /** Between the text and the buttons (an error line). */
  children?: ReactNode;
  /** The buttons, the safe one first: it takes the focus when the card opens. */
  actions: ReactNode;
  /** Escape: the safe answer; without it Escape does nothing. */
  onCancel?: () => void;
  /** The card's own id for its title, when a screen names it. */
  titleId?: string;
  className?: string;
}

export function Dialog({ title, text, children, actions, onCancel, titleId, className }: DialogProps) {
  const auto = useId();
  const id = titleId ?? `kit-dialog-${auto}`;
  const textId = `${id}-text`;
  const box = useRef<HTMLDivElement>(null);
  useReturnFocus(true);
  useEffect(() => {
    const card = box.current;
    if (!card || card.contains(document.activeElement)) return;
    (focusables(card)[0] ?? card).focus({ preventScroll: true });
  }, []);
  return (
    <div className="kit-scrim scrim" data-component="Comp_Scrim">
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={id}
        aria-describedby={text != null ? textId : undefined}
        tabIndex={-1}
        className={cx('kit-dialog', className)}
        data-component="Comp_Dialog"
        onKeyDown={(e) => {
          if (e.key === 'Escape' && onCancel) {
            e.stopPropagation();
            onCancel();
            return;
          }
          if (box.current) trapTab(e, box.current);
        }}
      >
        <h2 id={id} className="kit-dialog-title">
          {title}
        </h2>
        {text != null ? (
          <p id={textId} className="kit-dialog-text">
            {text}
          </p>
        ) : null}
        {children}
        <div className="kit-dialog-actions">{actions}</div>
      </div>
    </div>
  );
}
