// Root resolvers of the GraphQL side over the in-memory model.

import type { RtHub } from '../rt/hub';

export function createRoot(_rt: RtHub): Record<string, unknown> {
  return {};
}
