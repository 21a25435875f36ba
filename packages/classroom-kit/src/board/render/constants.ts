// Fixed sizes, opacities and times of the 2D board painter.

export const PEN_MIN_R_PX = 0.875;
export const PEN_MIN_FRAC = 0.25;
export const PEN_FAST_PER_SIZE = 6;
export const PEN_THIN = 0.4;
export const PEN_EASE = 0.35;
export const PEN_TAPER = 6;
export const JOIN_LOOK = 16;
export { HIGHLIGHT_PX } from '../model/vocab';
export const HIGHLIGHT_ALPHA = 0.35;
export const TRACE_ALPHA = 0.3;
export const DASH_ON = 3;
export const DASH_OFF = 2;
export const RULE_CELL = 64;
export const RULE_LI = 16;
export const RULE_LINE = 76.8;
export const OLI_ALPHA = { light: 0.6, strong: 0.5 } as const;
export const LASER_FADE_MS = 1500;
export const SPOTLIGHT_MS = 2000;
export const FX_MIN = 0.85;
export const UNSAVED_ALPHA = 0.55;
/** The view rests this long before the static layer is repainted from vectors (the GPU side has its own settle time). */
export const STATIC_SETTLE_MS = 120;
export const SNAP_MIN = 0.5;
export const SNAP_MAX = 2;
export const EXPORT_SIZE = { width: 1600, height: 900 } as const;
export const PAGE_LOAD_WAIT_MS = 8000;

export const DEFAULT_FONT = '"Nunito", system-ui, sans-serif';
/** Name tags and the image placeholder's label. */
export const TAG_WEIGHT = 700;
export const PLACEHOLDER_LABEL_WEIGHT = 500;
export const LOADING_IMAGE_LABEL = 'Đang tải ảnh…';
export const SPOTLIGHT_SENTENCE = 'Giáo viên chỉ vào bảng';
export const TYPING_SUFFIX = ' đang gõ…';
