// The app's alert: the kit's, without the numbered self-help steps (those
// belong to the class screens).

import { Alert as KitAlert, type AlertProps as KitAlertProps } from '@moravine/classroom-kit/components/index';

export type { AlertKind } from '@moravine/classroom-kit/components/index';

export type AlertProps = Omit<KitAlertProps, 'steps'>;

export function Alert(props: AlertProps) {
  return <KitAlert {...props} />;
}
