// A routed screen whose code comes in a part of its own: the loading screen
// while the part is fetched, the network error with "Thử lại" when it did
// not arrive, the screen once it is here.

import { useLayoutEffect, useSyncExternalStore, type ComponentType } from 'react';
import { Boot } from '../components/Boot';
import { BootError } from '../components/BootError';
import type { Chunk } from './chunk';

const ignore = () => undefined;

export function chunkScreen<T>(chunk: Chunk<T>, pick: (part: T) => ComponentType): ComponentType {
  function ChunkScreen() {
    const state = useSyncExternalStore(chunk.subscribe, chunk.getState);
    // Before the first paint, so a failure left by an earlier visit is not shown again.
    useLayoutEffect(() => {
      if (chunk.getState().status !== 'ready') chunk.load().catch(ignore);
    }, []);
    if (state.status === 'ready') {
      const Screen = pick(state.value);
      return <Screen />;
    }
    if (state.status === 'failed') return <BootError error={state.error} retry={() => chunk.load().catch(ignore)} />;
    return <Boot />;
  }
  return ChunkScreen;
}
