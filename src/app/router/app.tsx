// The running application's router: the route table over the real session
// source, the screens built so far and the update banner after the outlet.

import { parseReviewSearch } from '@moravine/classroom-kit/review/logic';
import type { ComponentType } from 'react';
import { createAppRouter, type ScreenName } from './index';
import { apolloSessionSource, type SessionStores } from './apollo-source';
import { UpdateBanner } from '../../components/UpdateBanner';

export function createRunningRouter(stores: SessionStores, screens: Partial<Record<ScreenName, ComponentType>>) {
  return createAppRouter({ session: apolloSessionSource(stores), screens, Banner: UpdateBanner, reviewSearch: parseReviewSearch as (raw: Record<string, unknown>) => Record<string, unknown> });
}
