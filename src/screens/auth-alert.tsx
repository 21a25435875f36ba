// An alert of the sign-in screens. The server's words are React text, never markup.

import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { useT } from '../i18n';
import type { AuthAlert } from './login-outcome';

export function AuthAlertView({ alert, onRetry, retryLabel }: { alert: AuthAlert; onRetry?: () => void; retryLabel?: string }) {
  const t = useT();
  const title = 'text' in alert.title ? alert.title.text : t(alert.title.key, alert.title.params);
  return (
    <Alert
      kind="danger"
      title={title}
      text={alert.text ? t(alert.text.key, alert.text.params) : undefined}
      actions={
        alert.retry && onRetry ? (
          <Button variant="secondary" onClick={onRetry}>
            {retryLabel ?? t('retry')}
          </Button>
        ) : undefined
      }
    />
  );
}
