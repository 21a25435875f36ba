// The browser build for the media tests: the media test page, with the SDK
// room behind the seam replaced by the in-page fake (real media tracks,
// scripted by the test school server). Never part of `npm run build`.
//   npx vite build --config vite.media-fake.config.ts
import { fileURLToPath } from 'node:url';
import { mergeConfig } from 'vite';
import app from './vite.config';

const fake = fileURLToPath(new URL('./packages/classroom-kit/src/livekit/room-fake-media.ts', import.meta.url));

export default mergeConfig(app, {
  mode: 'fake-room',
  resolve: { alias: [{ find: /^\.\/room-factory(\.ts)?$/, replacement: fake }] },
  build: {
    outDir: 'build/media-fake',
    emptyOutDir: true,
    rollupOptions: { input: 'tests/browser/media/room.html' },
  },
});
