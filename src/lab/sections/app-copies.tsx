// The app's own Button, Alert and Pattern (student size always, the brand's
// orbit behind the empty pattern).
import { Alert } from '../../components/alert';
import { Button } from '../../components/button';
import { Pattern } from '../../components/pattern';

export function AppCopiesSection() {
  return (
    <div className="lab-grid">
      <div className="lab-row">
        <Button variant="primary">Đăng nhập</Button>
        <Button>Quay lại</Button>
        <Button variant="ghost" icon="ph-question">
          Trợ giúp
        </Button>
        <Button variant="primary" busy busyLabel="Đang đăng nhập…">
          Đăng nhập
        </Button>
      </div>
      <Alert kind="danger" title="Sai mật khẩu" text="Em thử lại nhé." />
      <Pattern kind="empty" icon="ph-book-open" title="Chưa có bài nào" />
      <Pattern kind="error" icon="ph-wifi-slash" title="Không tải được" />
    </div>
  );
}
