// Icon-only buttons for the one tooltip bubble: mid-page (above), at the
// window's top (below), in tool rails at either wall (beside the rail), and
// buttons that get none (visible text, opted out).
import { Button, useIconTooltips } from '../kit';

export function TipsSection() {
  useIconTooltips();
  return (
    <div className="lab-grid">
      <div className="lab-row lab-tips">
        <Button id="tip-mid" icon="ph-gear" aria-label="Cài đặt" />
        <Button id="tip-title" icon="ph-pencil-simple" title="Bút" />
        <Button id="tip-long" icon="ph-question" aria-label="Hỏi cô giáo một câu về bài đang học trên bảng lớp hôm nay" />
        <Button id="tip-text" icon="ph-plus">
          Thêm
        </Button>
        <Button id="tip-off" icon="ph-x" aria-label="Đóng" data-tip="off" />
      </div>
      <div className="lab-tip-top">
        <Button id="tip-top" icon="ph-star" aria-label="Sao" />
      </div>
      <div className="lab-rail lab-rail-left" data-tool-rail="">
        <Button id="tip-rail" icon="ph-pencil-simple" aria-label="Bút" />
      </div>
      <div className="lab-rail lab-rail-right" data-tool-rail="">
        <Button id="tip-rail-right" icon="ph-trash" aria-label="Tẩy" />
      </div>
    </div>
  );
}
