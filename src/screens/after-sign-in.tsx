// The screens that come after sign-in (the first password, the device limit,
// home), one part of their own: the entry carries only sign-in and the shell.

import { WarmClass } from '../app/class-part';
import { LinkHomeScreen } from './LinkHomeScreen';
import { MyDayScreen } from './MyDayScreen';

export { DeviceLimitScreen } from './DeviceLimitScreen';
export { FirstPasswordScreen } from './FirstPasswordScreen';

// Home warms the class's code once it has painted.
export function MyDayHome() {
  return (
    <>
      <MyDayScreen />
      <WarmClass />
    </>
  );
}

export function LinkHome() {
  return (
    <>
      <LinkHomeScreen />
      <WarmClass />
    </>
  );
}
