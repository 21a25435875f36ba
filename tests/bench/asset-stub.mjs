// A module hook for the benchmarks in plain Node: the bundler's asset
// imports (fonts, style sheets, WebAssembly modules imported for their URL)
// become modules whose default export is an empty string, so that the
// renderer's modules load without a bundler. tsx hands the specifier on
// without its query and appends the query to the URL given back, hence the
// trailing comment.
const ASSET = /\.(css|woff2?|png|svg|wasm)(\?url)?$/;
const EMPTY = 'data:text/javascript,export%20default%20%22%22%3B%2F%2F';

export async function resolve(specifier, context, next) {
  if (ASSET.test(specifier)) return { url: EMPTY, shortCircuit: true };
  return next(specifier, context);
}
