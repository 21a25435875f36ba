// The running application's router: the route table over the real session
// source and the screens built so far.

import type { ComponentType } from 'react';
import { createAppRouter, type ScreenName } from './index';
import { apolloSessionSource, type SessionStores } from './apollo-source';

export function createRunningRouter(stores: SessionStores, screens: Partial<Record<ScreenName, ComponentType>>) {
  return createAppRouter({ session: apolloSessionSource(stores), screens });
}
