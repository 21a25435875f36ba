// The dock's leave button: round, danger, icon only. Outside a focus lock
// it asks to leave; under one it opens a hint above itself with a button to
// raise the hand instead (unless it is up), which closes after 6 s, on a
// press outside or on Escape; pressing leave again closes it. Without a way
// to raise the hand the room says it in a toast.

import { useEffect, useRef, useState } from 'react';
import { Button } from '../../../components/button';
import { ToolButton } from '../../../components/tool-button';
import type { Lookup } from '../../../i18n/language';
import { LEAVE_ASK_MS } from '../../../logic/stage';

export interface LeaveControlProps {
  locked: boolean;
  raised: boolean;
  tier: Lookup;
  onLeaveAsk(): void;
  onLeaveBlocked?: () => void;
  onAskTeacher?: () => void;
}

export function LeaveControl({ locked, raised, tier, onLeaveAsk, onLeaveBlocked, onAskTeacher }: LeaveControlProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (!locked) setOpen(false);
  }, [locked]);
  useEffect(() => {
    if (!open) return;
    const id = setTimeout(() => setOpen(false), LEAVE_ASK_MS);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    const onPress = (e: PointerEvent) => {
      if (e.target instanceof Node && box.current?.contains(e.target)) return;
      setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPress, true);
    return () => {
      clearTimeout(id);
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPress, true);
    };
  }, [open]);
  const press = () => {
    if (!locked) return onLeaveAsk();
    if (!onAskTeacher) return onLeaveBlocked?.();
    setOpen((o) => !o);
  };
  return (
    <span ref={box} className="room-dock-leave">
      <ToolButton part="leave" icon="ph-sign-out" label={tier('leave')} iconOnly danger student expanded={locked && onAskTeacher ? open : undefined} onClick={press} />
      {open ? (
        <span className="room-bubble room-leave-ask" role="status" data-part="leave-blocked">
          <span>{tier('focusLeaveBlocked')}</span>
          {!raised ? (
            <Button
              variant="primary"
              student
              icon="ph-hand"
              onClick={() => {
                setOpen(false);
                onAskTeacher?.();
              }}
            >
              {tier('raise')}
            </Button>
          ) : null}
        </span>
      ) : null}
    </span>
  );
}
