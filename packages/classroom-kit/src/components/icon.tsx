import { cx } from './class-names';
import { spriteMarkup } from './icon-sprite';

export interface IconProps {
  name: string;
  small?: boolean;
  className?: string;
}

/** One drawing of the page's icon sprite; decoration only, the control names itself. */
export function Icon({ name, small, className }: IconProps) {
  return (
    <svg
      className={cx('kit-icon', className)}
      data-component="Comp_Icon"
      data-size={small ? 'sm' : undefined}
      data-icon={name}
      aria-hidden="true"
      focusable="false"
    >
      <use href={`#${name}`} />
    </svg>
  );
}

/**
 * Puts the sprite at the start of the body, once. It is pinned out of sight
 * through the style object: under a style nonce the page refuses style
 * attributes in inserted markup, but not styles set from script.
 */
export function mountIconSprite(doc: Document = document): SVGSVGElement {
  const have = doc.querySelector<SVGSVGElement>('svg[data-kit-icons]');
  if (have) return have;
  const holder = doc.createElement('div');
  holder.innerHTML = spriteMarkup();
  const svg = holder.firstElementChild as SVGSVGElement;
  svg.style.position = 'fixed';
  svg.style.width = '0';
  svg.style.height = '0';
  svg.style.overflow = 'hidden';
  doc.body.prepend(svg);
  return svg;
}
