// The static components in each of their states.
import { useState, type FormEvent } from 'react';
import {
  Alert,
  Button,
  type ButtonVariant,
  ICON_NAMES,
  Icon,
  Pattern,
  type PillTone,
  Spinner,
  StatusPill,
} from '../kit';

const VARIANTS: ButtonVariant[] = ['primary', 'secondary', 'ghost', 'danger', 'danger-ghost'];
const TONES: PillTone[] = ['neutral', 'primary', 'success', 'warning', 'danger', 'accent'];

export function ButtonSection() {
  return (
    <div className="lab-grid">
      {VARIANTS.map((v) => (
        <div key={v} className="lab-row" data-lab-variant={v}>
          <Button variant={v}>Gửi bài</Button>
          <Button variant={v} student icon="ph-hand">
            Giơ tay
          </Button>
          <Button variant={v} icon="ph-arrow-right" iconAfter>
            Tiếp
          </Button>
          <Button variant={v} busy busyLabel="Đang gửi…">
            Gửi bài
          </Button>
          <Button variant={v} disabled>
            Gửi bài
          </Button>
          <Button variant={v} aria-disabled>
            Gửi bài
          </Button>
          <Button variant={v} icon="ph-gear" aria-label="Cài đặt" />
        </div>
      ))}
      <Button variant="primary" student block>
        Vào lớp
      </Button>
      <BusyForm />
    </div>
  );
}

// A form whose submit button goes busy on the first submit: later submits,
// by click or Enter in the field, are swallowed.
function BusyForm() {
  const [sent, setSent] = useState(0);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    setSent((n) => n + 1);
  };
  return (
    <form className="lab-row" onSubmit={submit} data-lab-sent={sent}>
      <input name="name" aria-label="Tên" defaultValue="Lan" />
      <Button type="submit" variant="primary" busy={sent > 0} busyLabel="Đang gửi…">
        Gửi
      </Button>
      <output>{sent}</output>
    </form>
  );
}

export function IconSection() {
  return (
    <div className="lab-row lab-wrap">
      {ICON_NAMES.map((name) => (
        <span key={name} className="lab-icon" title={name}>
          <Icon name={name} />
          <Icon name={name} small />
        </span>
      ))}
      <Spinner />
      <Spinner small />
    </div>
  );
}

export function AlertSection() {
  return (
    <div className="lab-grid">
      <Alert title="Lớp học bắt đầu lúc 08:00" text="Em vào sớm 5 phút nhé." />
      <Alert
        kind="danger"
        title="Không vào được lớp"
        text="Mạng đang chập chờn."
        steps={['Kiểm tra Wi-Fi', 'Tải lại trang']}
        actions={<Button variant="primary">Thử lại</Button>}
      />
      <Alert kind="warning" title="Camera đang tắt" />
      <Alert kind="success" title="Đã nộp bài" />
    </div>
  );
}

export function PatternSection() {
  return (
    <div className="lab-grid">
      <Pattern kind="empty" icon="ph-book-open" title="Chưa có bài nào" text="Bài của em sẽ hiện ở đây." />
      <Pattern kind="error" icon="ph-wifi-slash" title="Không tải được" actions={<Button>Thử lại</Button>} />
      <Pattern kind="empty" bare title="Trống" />
    </div>
  );
}

export function PillSection() {
  return (
    <div className="lab-row lab-wrap">
      {TONES.map((tone) => (
        <StatusPill key={tone} tone={tone} icon="ph-check">
          {tone}
        </StatusPill>
      ))}
      <StatusPill tone="primary" busy>
        Đang kết nối
      </StatusPill>
    </div>
  );
}
