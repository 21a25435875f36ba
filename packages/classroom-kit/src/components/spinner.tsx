import { cx } from './class-names';

export interface SpinnerProps {
  small?: boolean;
  className?: string;
}

/** A turning ring; what is busy is said by the text or status beside it. */
export function Spinner({ small, className }: SpinnerProps) {
  return (
    <span
      className={cx('kit-spinner', className)}
      data-component="Comp_Spinner"
      data-size={small ? 'sm' : undefined}
      aria-hidden="true"
    />
  );
}
