// Which audience this build serves: the kit draws student sizes and wording
// (48 px touch targets) for it.
export type Audience = 'student' | 'teacher';

export const AUDIENCE: Audience = 'student';
export const IS_STUDENT: boolean = AUDIENCE === 'student';
