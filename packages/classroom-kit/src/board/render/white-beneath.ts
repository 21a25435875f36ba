// Exported and small pictures of a page are opaque: white goes under
// whatever the page left transparent (a page without a background, the
// margins of a fitted page image), never over it.

export function paintWhiteBeneath(ctx: CanvasRenderingContext2D, width: number, height: number): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = 'destination-over';
  ctx.fillStyle = '#FFFFFF';
  ctx.fillRect(0, 0, width, height);
  ctx.restore();
}
