// What a student sees as the name of this device in their sign-in list, when
// the class runs in a browser.

// Order matters: Edge and Opera also say Chrome, Chrome also says Safari.
const BROWSERS: ReadonlyArray<[RegExp, string]> = [
  [/Edg\//, 'Edge'],
  [/coc_?coc/i, 'Cốc Cốc'],
  [/OPR\//, 'Opera'],
  [/Firefox\//, 'Firefox'],
  [/(?:Chrome|CriOS)\//, 'Chrome'],
  [/Safari\//, 'Safari'],
];

// An iPad also says "like Mac OS X", and an Android phone also says Linux.
const SYSTEMS: ReadonlyArray<[RegExp, string]> = [
  [/iPad/, 'iPad'],
  [/iPhone/, 'iPhone'],
  [/Android/, 'Android'],
  [/Windows/, 'Windows'],
  [/CrOS/, 'Chromebook'],
  [/Mac OS X|Macintosh/, 'macOS'],
  [/Linux/, 'Linux'],
];

const firstMatch = (table: ReadonlyArray<[RegExp, string]>, ua: string): string | undefined =>
  table.find(([pattern]) => pattern.test(ua))?.[1];

export function browserDeviceLabel(userAgent: string): string {
  const browser = firstMatch(BROWSERS, userAgent) ?? 'Trình duyệt';
  const system = firstMatch(SYSTEMS, userAgent);
  return system ? `${browser} trên ${system}` : browser;
}
