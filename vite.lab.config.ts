// The kit lab: `npm run dev` serves lab.html beside the app (Vite serves any
// page of the root), but `npm run build` only takes index.html, so the lab
// never reaches dist/ nor the executable. A lab build of its own goes to
// build/lab:  npx vite build --config vite.lab.config.ts
import { mergeConfig } from 'vite';
import app from './vite.config';

export default mergeConfig(app, {
  build: {
    outDir: 'build/lab',
    emptyOutDir: true,
    rollupOptions: { input: 'lab.html' },
  },
});
