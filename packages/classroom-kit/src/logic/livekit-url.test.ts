import { describe, expect, it } from 'vitest';
import { liveKitUrl } from './livekit-url';

describe('liveKitUrl', () => {
  it.each([
    ['/rtc', { protocol: 'https:', host: 'hoc.example.vn' }, 'wss://hoc.example.vn/rtc'],
    ['/rtc', { protocol: 'http:', host: 'localhost:47872' }, 'ws://localhost:47872/rtc'],
    ['wss://media.example.vn', { protocol: 'https:', host: 'hoc.example.vn' }, 'wss://media.example.vn'],
    ['ws://127.0.0.1:7880/', { protocol: 'https:', host: 'x' }, 'ws://127.0.0.1:7880/'],
    ['/rtc', undefined, '/rtc'],
  ])('%s on %o → %s', (url, page, want) => {
    expect(liveKitUrl(url, page)).toBe(want);
  });
});
