// The error of a first load that did not arrive: the student stays where
// they are and can try again.

import { useT } from '../i18n';
import { failureOf } from '../lib/errors';
import { Button } from './button';
import { Pattern } from './pattern';

export function BootError({ error, retry }: { error: unknown; retry: () => void }) {
  const t = useT();
  return (
    <Pattern
      kind="error"
      title={t(failureOf(error) === 'network' ? 's15.network' : 's15.server')}
      actions={
        <Button variant="primary" onClick={retry}>
          {t('retry')}
        </Button>
      }
    />
  );
}
