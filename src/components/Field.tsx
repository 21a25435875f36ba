// Text and password fields of the sign-in screens: the label always shows,
// the hint line below can be reserved so alerts and buttons do not jump.

import { useId, useState, type InputHTMLAttributes, type ReactNode, type Ref } from 'react';
import { Icon, Spinner, cx } from '@moravine/classroom-kit/components/index';
import { useT } from '../i18n';

export type FieldState = 'default' | 'error' | 'success' | 'sending' | 'disabled';

export interface TextFieldProps
  extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'value' | 'disabled' | 'type'> {
  label: string;
  value: string;
  onChange(value: string): void;
  icon?: string;
  hint?: ReactNode;
  /** Icon before the hint; a sending field shows a spinner instead. */
  hintIcon?: string;
  /** A spinner before the hint while the field stays editable (a lookup runs). */
  spinner?: boolean;
  state?: FieldState;
  /** Keep the hint line's height when it is empty. */
  reserveHint?: boolean;
  /** Announce hint changes to screen readers. */
  live?: boolean;
  inputRef?: Ref<HTMLInputElement>;
  type?: 'text' | 'password';
  /** Drawn after the input (the password field's eye). */
  after?: ReactNode;
}

export function TextField({
  label,
  value,
  onChange,
  icon,
  hint,
  hintIcon,
  spinner,
  state = 'default',
  reserveHint,
  live,
  inputRef,
  type = 'text',
  after,
  id,
  className,
  ...rest
}: TextFieldProps) {
  const auto = useId();
  const inputId = id ?? `f${auto}`;
  const hintId = `${inputId}-hint`;
  const hasHint = hint != null && hint !== '';
  return (
    <div className={cx('app-field', className)} data-component="Comp_Field" data-state={state}>
      <label className="app-field-label" htmlFor={inputId}>
        {label}
      </label>
      <div className="app-field-box" data-after={after ? '' : undefined}>
        {icon ? <Icon name={icon} className="app-field-icon" /> : null}
        <input
          {...rest}
          ref={inputRef}
          id={inputId}
          type={type}
          value={value}
          disabled={state === 'disabled' || state === 'sending'}
          aria-invalid={state === 'error' ? true : undefined}
          aria-describedby={hasHint ? hintId : undefined}
          onChange={(e) => onChange(e.currentTarget.value)}
        />
        {after}
      </div>
      {hasHint || reserveHint || live ? (
        <p
          id={hintId}
          className="app-field-hint"
          data-reserved={reserveHint ? '' : undefined}
          aria-live={live ? 'polite' : undefined}
        >
          {hasHint && (state === 'sending' || spinner) ? <Spinner small /> : hasHint && hintIcon ? <Icon name={hintIcon} small /> : null}
          {hint}
        </p>
      ) : null}
    </div>
  );
}

export type PasswordFieldProps = Omit<TextFieldProps, 'type' | 'after' | 'icon'>;

/** A lock, and an eye that shows what was typed. */
export function PasswordField(props: PasswordFieldProps) {
  const t = useT();
  const [shown, setShown] = useState(false);
  const disabled = props.state === 'disabled' || props.state === 'sending';
  return (
    <TextField
      {...props}
      icon="ph-lock"
      type={shown ? 'text' : 'password'}
      autoCapitalize="off"
      spellCheck={false}
      after={
        <button
          type="button"
          className="app-field-eye"
          aria-label={t(shown ? 'hide' : 'show')}
          aria-pressed={shown}
          disabled={disabled}
          onClick={() => setShown((s) => !s)}
        >
          <Icon name={shown ? 'ph-eye-slash' : 'ph-eye'} />
        </button>
      }
    />
  );
}
