// The screens after sign-in as one part: fetched when one of them is routed
// to, or warmed once the sign-in screen has painted and the page is idle, so
// that signing in finds it here.

import { useEffect } from 'react';
import { createChunk, whenIdle } from './chunk';
import { chunkScreen } from './chunk-screen';

export const afterSignInPart = createChunk(() => import('../screens/after-sign-in'));

export const MyDayRoute = chunkScreen(afterSignInPart, (part) => part.MyDayHome);
export const LinkHomeRoute = chunkScreen(afterSignInPart, (part) => part.LinkHome);
export const FirstPasswordRoute = chunkScreen(afterSignInPart, (part) => part.FirstPasswordScreen);
export const DeviceLimitRoute = chunkScreen(afterSignInPart, (part) => part.DeviceLimitScreen);

/** Placed beside the sign-in screen: once it has painted and the page is idle, the part is fetched. */
export function WarmAfterSignIn() {
  useEffect(() => whenIdle(() => afterSignInPart.warm()), []);
  return null;
}
