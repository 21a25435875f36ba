import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, settingsFrom } from './settings';

describe('settingsFrom', () => {
  it.each([
    ['nothing', {}],
    ['blank values', { VITE_API_URL: '', VITE_RT_URL: '  ', VITE_PUBLIC_HOST_SUFFIX: '', VITE_CLASS_WEB_TEMPLATE: '', VITE_GA_MEASUREMENT_ID: ' ' }],
  ])('uses the defaults for %s', (_name, env) => {
    expect(settingsFrom(env)).toEqual(DEFAULT_SETTINGS);
  });

  it('takes what the build sets', () => {
    expect(
      settingsFrom({
        VITE_API_URL: 'https://api.moravine.vn/edu/graphql',
        VITE_RT_URL: 'wss://rt.moravine.vn/edu/ws',
        VITE_PUBLIC_HOST_SUFFIX: 'hoc.example.vn',
        VITE_CLASS_WEB_TEMPLATE: 'https://{org}.lop.example.vn',
        VITE_GA_MEASUREMENT_ID: 'G-ABCD1234',
        VITE_YT_API_URL: 'https://video.example.vn/player.js',
        VITE_MEDIA_PAGE_ORIGINS: 'http://127.0.0.1:9000, http://localhost:9000,',
      }),
    ).toEqual({
      apiUrl: 'https://api.moravine.vn/edu/graphql',
      rtUrl: 'wss://rt.moravine.vn/edu/ws',
      publicHostSuffix: 'hoc.example.vn',
      classWebTemplate: 'https://{org}.lop.example.vn',
      analyticsId: 'G-ABCD1234',
      youtubeScriptUrl: 'https://video.example.vn/player.js',
      mediaPageOrigins: ['http://127.0.0.1:9000', 'http://localhost:9000'],
    });
  });
});
