// The page's loaded engine, published by the loader and read by the API;
// kept apart from the loader so that Node tools can use the API without
// the bundler's asset imports.

import type { MathRuntime } from './instance';

let page: MathRuntime | null = null;

export const pageMathRuntime = (): MathRuntime | null => page;

export function setPageMathRuntime(rt: MathRuntime | null): void {
  page = rt;
}
