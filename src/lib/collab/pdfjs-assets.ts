// The pdf.js files the library fetches at run time (image decoders and
// colour management, standard fonts, packed character maps), served from
// the application itself under assets/pdfjs/<version>/ in the build and by
// the development server.
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';

const require = createRequire(import.meta.url);
const ROOT = dirname(require.resolve('pdfjs-dist/package.json'));
export const PDFJS_VERSION: string = JSON.parse(readFileSync(join(ROOT, 'package.json'), 'utf8')).version;
export const PDFJS_FOLDERS = ['wasm', 'standard_fonts', 'cmaps'] as const;
/** The script engine for documents' own scripts: never run, never shipped. */
const LEFT_OUT = /^quickjs/;

/** Path under the base path → file on disk. */
export function pdfjsAssetFiles(): Map<string, string> {
  const out = new Map<string, string>();
  for (const folder of PDFJS_FOLDERS) {
    for (const name of readdirSync(join(ROOT, folder))) {
      if (LEFT_OUT.test(name)) continue;
      out.set(`assets/pdfjs/${PDFJS_VERSION}/${folder}/${name}`, join(ROOT, folder, name));
    }
  }
  return out;
}

export function pdfjsAssets(): Plugin {
  const files = pdfjsAssetFiles();
  return {
    name: 'pdfjs-assets',
    generateBundle() {
      for (const [fileName, file] of files) this.emitFile({ type: 'asset', fileName, source: readFileSync(file) });
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? '').split('?')[0]!.replace(/^\//, '');
        const file = files.get(path);
        if (!file) return next();
        res.setHeader('Content-Type', path.endsWith('.wasm') ? 'application/wasm' : 'application/octet-stream');
        res.end(readFileSync(file));
      });
    },
  };
}
