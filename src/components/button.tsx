// The app's button: the kit's behaviour (busy keeps focus and swallows
// submits) in the student size, with the three variants the app's screens use.

import { Button as KitButton, type ButtonProps as KitButtonProps } from '@moravine/classroom-kit/components/index';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost';

export interface ButtonProps extends Omit<KitButtonProps, 'variant' | 'student'> {
  variant?: ButtonVariant;
}

export function Button(props: ButtonProps) {
  return <KitButton {...props} student />;
}
