// The test school's worksheet picture as the class board draws it.

/**
 * Its printed lines in board units: the picture (640 × 360) fills the
 * 1,600 × 900 page, lines from 40 px to two thirds across, rows 20 to 27 of
 * every 40 down to the middle.
 */
export const PRINTED = { x: 100, y: 50, w: 1600 * (2 / 3) - 100, h: 320 };

/** The board's static layer (Canvas 2D) shows dark print over the printed lines. */
export const printDrawn = (cls) =>
  cls.locator('canvas.board__layer--static').evaluate((c, r) => {
    const k = c.width / 1600;
    const d = c.getContext('2d').getImageData(Math.floor(r.x * k), Math.floor(r.y * k), Math.max(1, Math.floor(r.w * k)), Math.max(1, Math.floor(r.h * k))).data;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 0 && d[i] < 100) return true;
    return false;
  }, PRINTED);
