// The thumbnail painter used until the page renderer draws thumbnails
// itself: a white page and each object's points as a line, on a software
// (2D) canvas. Where there is no document to make a canvas in, it draws
// nothing.

import { byZ } from '../model/zkey';
import type { ThumbJob, ThumbPainter } from './thumbs';

export function canvasThumbPainter(palette: Readonly<Record<string, string>> = {}): ThumbPainter {
  let canvas: HTMLCanvasElement | null = null;
  return {
    ready: () => typeof document !== 'undefined',
    draw(job: ThumbJob): string | null {
      if (typeof document === 'undefined') return null;
      canvas ??= document.createElement('canvas');
      canvas.width = job.width;
      canvas.height = job.height;
      const g = canvas.getContext('2d');
      if (!g) return null;
      g.fillStyle = '#fff';
      g.fillRect(0, 0, job.width, job.height);
      const k = job.width / job.cropWidth;
      const dx = (1600 - job.cropWidth) / 2;
      g.lineCap = 'round';
      g.lineJoin = 'round';
      for (const o of [...(job.page?.objects.values() ?? [])].sort(byZ)) {
        const pts = o.props.points;
        if (!pts || pts.length < 2) continue;
        g.strokeStyle = palette[o.props.color ?? ''] ?? o.props.color ?? '#000';
        g.lineWidth = Math.max(1, (o.props.size ?? 2) * k);
        g.beginPath();
        g.moveTo((pts[0]! - dx) * k, pts[1]! * k);
        for (let i = 2; i + 1 < pts.length; i += 2) g.lineTo((pts[i]! - dx) * k, pts[i + 1]! * k);
        g.stroke();
      }
      return canvas.toDataURL('image/png');
    },
  };
}
