// The open text box over the board: the engine's TextEdit placed in the
// view, at the width the box rule gives, keyed by the box id so that each
// box opens once.

import { useRef } from 'react';
import { TextBoxEdit } from '../components/text-box-edit';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { textBoxWidth } from '../model/text-box';
import { BOARD_H, BOARD_W } from '../model/units';
import { useDisplay } from '../viewui/view-port';
import type { CanvasText } from './texts';
import { useHostSize } from '../useHostSize';

export function TextLayer({ engine, state, t }: { engine: BoardEngine; state: EngineState; t: CanvasText }) {
  const host = useRef<HTMLDivElement>(null);
  const width = useHostSize(host).w;
  const view = useDisplay(engine);
  const edit = state.textEdit !== null ? engine.textEditing : null;
  const zoom = view.zoom || 1;
  const scale = (width / BOARD_W) * zoom;
  return (
    <div ref={host} className="board__texts">
      {edit && edit.pageId === state.viewPageId && scale > 0 && (
        <TextBoxEdit
          key={edit.id}
          x={(edit.x - view.x) * zoom}
          y={(edit.y - view.y) * zoom}
          width={textBoxWidth(edit.x)}
          color={edit.color}
          fontSize={edit.fontSize}
          bold={edit.bold}
          italic={edit.italic}
          text={edit.text}
          runs={edit.runs}
          styleRev={edit.styleRev}
          scale={scale}
          caretAt={edit.caretAt}
          hitAt={edit.hitAt}
          historyKey={edit.id}
          pageBottom={(BOARD_H - view.y) * zoom}
          onInput={(runs) => engine.updateText(runs)}
          onSelect={(sel) => engine.setTextSel(sel)}
          onStyleKey={(which) => engine.toggleTextStyle(which)}
          onDone={() => engine.finishText()}
          onWraps={(id, read) => engine.setTextWraps(id, read)}
          onShift={(dy) => engine.shiftText(dy / zoom)}
          label={t('textBox')}
          placeholder={t('textBoxHint')}
        />
      )}
    </div>
  );
}
