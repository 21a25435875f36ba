// The tile drawn for an image whose file is gone: a dashed gray frame with
// its label, the same on every painting path.

export const TILE_W = 480;
export const TILE_H = 270;
export const TILE_WEIGHT = 600;

const made = new Map<string, HTMLCanvasElement>();

export function missingImageTile(label: string, gray: string, font = 'Nunito, sans-serif'): HTMLCanvasElement | null {
  const key = `${label}|${gray}|${font}`;
  const hit = made.get(key);
  if (hit) return hit;
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = TILE_W;
  canvas.height = TILE_H;
  const c = canvas.getContext('2d');
  if (!c) return null;
  paintMissingTile(c, label, gray, font);
  // Written in a fallback font while the face loads: made again next time.
  if (document.fonts?.check?.(`${TILE_WEIGHT} 32px ${font}`, label) !== false) made.set(key, canvas);
  return canvas;
}

export function paintMissingTile(c: CanvasRenderingContext2D, label: string, gray: string, font: string): void {
  c.fillStyle = 'rgba(128,128,128,0.10)';
  c.strokeStyle = gray;
  c.lineWidth = 3;
  c.setLineDash([16, 12]);
  c.beginPath();
  c.roundRect(2, 2, TILE_W - 4, TILE_H - 4, 16);
  c.fill();
  c.stroke();
  c.setLineDash([]);
  c.fillStyle = gray;
  c.font = `${TILE_WEIGHT} 32px ${font}`;
  c.textAlign = 'center';
  c.textBaseline = 'middle';
  c.fillText(label, TILE_W / 2, TILE_H / 2);
}
