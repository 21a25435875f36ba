import { describe, expect, it } from 'vitest';
import { browserDeviceLabel } from './device';

const WIN = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)';
const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';

describe('browserDeviceLabel', () => {
  it.each([
    ['Edge', `${WIN} Chrome/124.0.0.0 Safari/537.36 Edg/124.0.2478.51`, 'Edge trên Windows'],
    ['Cốc Cốc', `${WIN} coc_coc_browser/117.0.208 Chrome/111.0.0.0 Safari/537.36`, 'Cốc Cốc trên Windows'],
    ['Cốc Cốc, other spelling', `${WIN} CocCoc Chrome/111.0.0.0 Safari/537.36`, 'Cốc Cốc trên Windows'],
    ['Opera', `${WIN} Chrome/124.0.0.0 Safari/537.36 OPR/109.0.0.0`, 'Opera trên Windows'],
    ['Firefox', 'Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0', 'Firefox trên Linux'],
    ['Chrome', `${MAC} Chrome/124.0.0.0 Safari/537.36`, 'Chrome trên macOS'],
    ['Chrome on iOS', 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) CriOS/124.0 Mobile/15E148 Safari/604.1', 'Chrome trên iPhone'],
    ['Safari', `${MAC} Version/17.4 Safari/605.1.15`, 'Safari trên macOS'],
    ['Safari on iPad', 'Mozilla/5.0 (iPad; CPU OS 17_4 like Mac OS X) Version/17.4 Mobile/15E148 Safari/604.1', 'Safari trên iPad'],
    ['Chrome on Android', 'Mozilla/5.0 (Linux; Android 14; SM-A546E) Chrome/124.0.0.0 Mobile Safari/537.36', 'Chrome trên Android'],
    ['Chromebook', 'Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) Chrome/124.0.0.0 Safari/537.36', 'Chrome trên Chromebook'],
    ['an unknown browser on Windows', WIN, 'Trình duyệt trên Windows'],
    ['nothing known', 'curl/8.5.0', 'Trình duyệt'],
    ['a browser word without its slash', 'Firefox Chrome Safari', 'Trình duyệt'],
  ])('%s', (_name, ua, want) => {
    expect(browserDeviceLabel(ua)).toBe(want);
  });
});
