// Focus helpers: a Tab ring with things Tab must skip, an empty ring, a
// panel that gives focus back when it goes, and a list that rescues focus
// when the focused row is removed.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Button, trapTab, useFocusRescue, useReturnFocus } from '../kit';

function Ring({ id, children }: { id: string; children?: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  const [on, setOn] = useState(false);
  // Listens on the document, as a modal panel does: Tab from outside the
  // ring comes into it too.
  useEffect(() => {
    if (!on) return;
    const onKey = (e: KeyboardEvent) => {
      if (box.current) trapTab(e, box.current);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [on]);
  return (
    <div className="lab-row">
      <Button id={`${id}-arm`} onClick={() => setOn((v) => !v)}>
        {on ? 'Thả' : 'Giữ Tab'}
      </Button>
      <div ref={box} id={id} className="lab-ring" data-on={on ? '' : undefined}>
        {children}
      </div>
    </div>
  );
}

function Panel({ onClose }: { onClose: () => void }) {
  useReturnFocus();
  return (
    <div className="lab-panel" role="region" aria-label="Bảng phụ">
      <Button id="panel-close" onClick={onClose}>
        Đóng bảng
      </Button>
    </div>
  );
}

function RescueList() {
  const [rows, setRows] = useState(['Bài 1', 'Bài 2', 'Bài 3']);
  const head = useRef<HTMLHeadingElement>(null);
  useFocusRescue(rows.length, head);
  return (
    <div>
      <h3 id="rescue-head" ref={head} tabIndex={-1}>
        Bài đã lưu
      </h3>
      {rows.map((r) => (
        <Button key={r} id={`rescue-${r.replace(' ', '')}`} onClick={() => setRows((all) => all.filter((x) => x !== r))}>
          Xoá {r}
        </Button>
      ))}
    </div>
  );
}

export function FocusSection() {
  const [panel, setPanel] = useState(false);
  return (
    <div className="lab-grid">
      <Ring id="ring">
        <a id="ring-link" href="#ring">
          Liên kết
        </a>
        <a>Không đích</a>
        <button type="button" disabled>
          Tắt
        </button>
        <input type="hidden" name="h" />
        <input id="ring-input" aria-label="Ô chữ" />
        <div hidden>
          <button type="button">Ẩn</button>
        </div>
        <div inert>
          <button type="button">Trơ</button>
        </div>
        <button type="button" tabIndex={-1}>
          Ngoài vòng
        </button>
        <select id="ring-select" aria-label="Chọn">
          <option>Một</option>
        </select>
        <div id="ring-box" tabIndex={0}>
          Ô có tab
        </div>
        <textarea id="ring-text" aria-label="Ghi chú" />
      </Ring>
      <Ring id="ring-empty">
        <p>Không có gì để chọn</p>
      </Ring>
      <div className="lab-row">
        <Button id="panel-open" onClick={() => setPanel(true)}>
          Mở bảng
        </Button>
        {panel && <Panel onClose={() => setPanel(false)} />}
      </div>
      <RescueList />
    </div>
  );
}
