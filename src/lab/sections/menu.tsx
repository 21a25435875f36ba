// Floating menus at the corners of a bounding stage (so they must flip), one
// opened beside its anchor, a nested one, and one over a scrolling list.
import { useRef, useState } from 'react';
import { Button, FloatMenu, type FloatMenuProps } from '../kit';

interface DemoProps {
  id: string;
  label: string;
  side?: FloatMenuProps['side'];
  align?: FloatMenuProps['align'];
  bounds?: () => Element | null;
  items?: number;
  nested?: boolean;
  className?: string;
}

function MenuDemo({ id, label, side, align, bounds, items = 4, nested, className }: DemoProps) {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const [picked, setPicked] = useState('');
  return (
    <span className={className} data-lab-picked={picked}>
      <Button ref={anchor} id={`menu-${id}`} aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {label}
      </Button>
      {open && (
        <FloatMenu
          anchor={anchor.current}
          bounds={bounds?.() ?? null}
          side={side}
          align={align}
          label={label}
          className={items > 6 ? 'lab-long-menu' : undefined}
          onClose={() => setOpen(false)}
        >
          <div data-lab-menu={id}>
            {Array.from({ length: items }, (_, i) => (
              <button
                key={i}
                type="button"
                role="menuitem"
                className="lab-menu-item"
                onClick={() => {
                  setPicked(`${i + 1}`);
                  setOpen(false);
                }}
              >
                Mục {i + 1}
              </button>
            ))}
            {nested && <MenuDemo id={`${id}-inner`} label="Thêm" side="beside" />}
          </div>
        </FloatMenu>
      )}
    </span>
  );
}

const stage = () => document.getElementById('menu-stage');

export function MenuSection() {
  return (
    <div className="lab-grid">
      <div id="menu-stage" className="lab-stage">
        <MenuDemo id="top-start" label="Trên trái" bounds={stage} className="lab-at lab-top lab-left" nested />
        <MenuDemo id="top-end" label="Trên phải" align="end" bounds={stage} className="lab-at lab-top lab-right" />
        <MenuDemo id="bottom-start" label="Dưới trái" bounds={stage} className="lab-at lab-bottom lab-left" />
        <MenuDemo id="beside" label="Bên cạnh" side="beside" bounds={stage} className="lab-at lab-middle lab-left" />
        <MenuDemo id="beside-wall" label="Sát tường" side="beside" bounds={stage} className="lab-at lab-middle lab-right" />
      </div>
      <div id="menu-list" className="lab-scroll" aria-label="Danh sách">
        <MenuDemo id="in-list" label="Trong danh sách" items={12} />
        {Array.from({ length: 30 }, (_, i) => (
          <p key={i}>Tin nhắn {i + 1}</p>
        ))}
      </div>
    </div>
  );
}
