import { useLayoutEffect, useRef, useState } from 'react';
import { cx } from './class-names';
import { shortName } from '../logic/names';
import { clipPerson } from '../logic/clip-text';

export interface FitNameProps {
  name: string;
  className?: string;
}

/**
 * A name on one line: in full while it fits, else "Họ … Tên". The box is a
 * block, so its width comes from the layout, not from the text; a new width
 * gives the full name another try.
 */
export function FitName({ name: given, className }: FitNameProps) {
  const name = clipPerson(given);
  const ref = useRef<HTMLSpanElement>(null);
  const [short, setShort] = useState(false);
  const [tryKey, setTryKey] = useState(0);

  useLayoutEffect(() => setShort(false), [name]);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || short) return;
    if (el.scrollWidth > el.clientWidth) setShort(true);
  }, [short, name, tryKey]);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    let width = el.clientWidth;
    const watch = new ResizeObserver(() => {
      if (el.clientWidth === width) return;
      width = el.clientWidth;
      setShort(false);
      setTryKey((k) => k + 1);
    });
    watch.observe(el);
    return () => watch.disconnect();
  }, []);

  return (
    <span
      ref={ref}
      className={cx('kit-fitname', className)}
      data-component="Comp_FitName"
      data-state={short ? 'short' : 'full'}
      title={name}
    >
      {short ? shortName(name) : name}
    </span>
  );
}
