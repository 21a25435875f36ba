// Toasts in place, in the corner host, and beside a panel at the window's
// right (while there are 280 px free to its left).
import { useState } from 'react';
import { Button, FitName, Toast } from '../kit';

export function ToastSection() {
  const [shown, setShown] = useState<'' | 'corner' | 'beside'>('');
  const [acted, setActed] = useState(0);
  return (
    <div className="lab-grid">
      <Toast>Đã lưu bài</Toast>
      <Toast icon="ph-star" pop>
        Em được 1 sao!
      </Toast>
      <Toast icon="ph-warning">Mạng yếu</Toast>
      <Toast kind="warn" icon="ph-wifi-slash" action={{ label: 'Thử lại', ariaLabel: 'Thử kết nối lại', onClick: () => setActed((n) => n + 1) }}>
        Mất kết nối
      </Toast>
      <div className="lab-row" data-lab-acted={acted}>
        <Button id="toast-corner" onClick={() => setShown('corner')}>
          Góc
        </Button>
        <Button id="toast-beside" onClick={() => setShown('beside')}>
          Bên cạnh
        </Button>
        <Button id="toast-hide" onClick={() => setShown('')}>
          Ẩn
        </Button>
      </div>
      {shown === 'beside' && <div id="toast-panel" className="lab-side-panel" />}
      {shown && (
        <Toast corner beside={shown === 'beside' ? '#toast-panel' : undefined}>
          Cô đã mở bảng
        </Toast>
      )}
    </div>
  );
}

const NAMES = ['Nguyễn Thị Minh Khai', 'Trần Văn An', 'Lê Hoàng Bảo Ngọc Anh'];

export function FitNameSection() {
  const [wide, setWide] = useState(true);
  return (
    <div className="lab-grid">
      <Button id="fitname-toggle" onClick={() => setWide((w) => !w)}>
        {wide ? 'Hẹp' : 'Rộng'}
      </Button>
      {NAMES.map((n) => (
        <div key={n} className="lab-name-box" data-wide={wide ? '' : undefined}>
          <FitName name={n} />
        </div>
      ))}
    </div>
  );
}
