import type { ButtonHTMLAttributes, MouseEvent, ReactNode, Ref } from 'react';
import { cx } from './class-names';
import { Icon } from './icon';
import { Spinner } from './spinner';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger' | 'danger-ghost';

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type'> {
  variant?: ButtonVariant;
  type?: 'button' | 'submit';
  /** Student size: never shorter than the student touch size. */
  student?: boolean;
  block?: boolean;
  icon?: string;
  /** Draw the icon after the label instead of before it. */
  iconAfter?: boolean;
  busy?: boolean;
  busyLabel?: ReactNode;
  ref?: Ref<HTMLButtonElement>;
}

export type ButtonState = 'sending' | 'disabled' | 'default';

export function buttonState(busy: boolean | undefined, disabled: boolean, ariaDisabled: boolean): ButtonState {
  if (busy) return 'sending';
  return disabled || ariaDisabled ? 'disabled' : 'default';
}

/**
 * A busy button stays enabled so it keeps its colour and the keyboard focus;
 * it swallows clicks instead. Cancelling the click also cancels the form
 * submit it would start, which covers Enter in a field of the form too
 * (the browser submits by clicking the form's default button).
 */
export function Button({
  variant = 'secondary',
  type = 'button',
  student,
  block,
  icon,
  iconAfter,
  busy,
  busyLabel,
  className,
  children,
  disabled,
  onClick,
  ref,
  ...rest
}: ButtonProps) {
  const ariaDisabled = rest['aria-disabled'] === true || rest['aria-disabled'] === 'true';
  const state = buttonState(busy, !!disabled, ariaDisabled);
  const handleClick = (e: MouseEvent<HTMLButtonElement>) => {
    if (busy || ariaDisabled) {
      e.preventDefault();
      e.stopPropagation();
      return;
    }
    onClick?.(e);
  };
  const glyph = icon ? <Icon name={icon} small={!student} className="kit-btn-icon" /> : null;
  return (
    <button
      {...rest}
      ref={ref}
      type={type}
      disabled={disabled}
      aria-busy={busy ? true : undefined}
      className={cx('kit-btn', className)}
      data-component="Comp_Button"
      data-variant={variant}
      data-state={state}
      data-student={student ? '' : undefined}
      data-block={block ? '' : undefined}
      data-icon-only={glyph && children == null ? '' : undefined}
      onClick={handleClick}
    >
      <span className="kit-btn-face" aria-hidden={busy ? true : undefined}>
        {!iconAfter && glyph}
        {children != null && <span className="kit-btn-label">{children}</span>}
        {iconAfter && glyph}
      </span>
      {busy && (
        <span className="kit-btn-busy">
          <Spinner small />
          <span className="kit-btn-label">{busyLabel ?? children}</span>
        </span>
      )}
    </button>
  );
}
