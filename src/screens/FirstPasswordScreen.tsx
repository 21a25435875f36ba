// The first password of one's own, right after signing in with the slip's.

import { useApolloClient } from '@apollo/client/react';
import { Navigate, useNavigate } from '@tanstack/react-router';
import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import { Icon } from '@moravine/classroom-kit/components/index';
import { COMPLETE_FIRST_PASSWORD } from '../api';
import { useClassroom, type PendingPassword } from '../app/store';
import { AuthLayout } from '../components/AuthLayout';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { PasswordField } from '../components/Field';
import { useT } from '../i18n';
import { givenName } from '../lib/names';
import { clipPerson } from '@moravine/classroom-kit/logic/clip-text';
import { firstFailing, passwordRules } from '../lib/password-rules';
import { authDeps, type AuthDeps } from './auth-deps';
import { passwordFailure, passwordOutcome, type PasswordOutcome } from './password-outcome';

export function FirstPasswordScreen({ deps }: { deps?: Partial<AuthDeps> } = {}) {
  const pending = useClassroom((s) => s.pending);
  if (!pending) return <Navigate to="/dang-nhap" replace />;
  return <FirstPasswordForm pending={pending} deps={authDeps(deps)} />;
}

function FirstPasswordForm({ pending, deps }: { pending: PendingPassword; deps: AuthDeps }) {
  const t = useT();
  const client = useApolloClient();
  const navigate = useNavigate();
  const store = useClassroom();
  const [value, setValue] = useState('');
  const [confirm, setConfirm] = useState('');
  const [pressed, setPressed] = useState(false);
  const [serverText, setServerText] = useState<string | null>(null);
  const [failure, setFailure] = useState<'network' | 'server' | 'expired' | null>(null);
  const [sending, setSending] = useState(false);
  const busy = useRef(false);
  const heading = useRef<HTMLHeadingElement>(null);
  const newRef = useRef<HTMLInputElement>(null);
  const confirmRef = useRef<HTMLInputElement>(null);
  const focusNext = useRef<HTMLInputElement | null>(null);

  useEffect(() => heading.current?.focus(), []);
  useEffect(() => {
    focusNext.current?.focus();
    focusNext.current = null;
  });

  const rules = useMemo(
    () => passwordRules(pending.kind, pending.fullName, value, pending.slipPassword),
    [pending, value],
  );
  const failing = firstFailing(rules);
  const newError = serverText ?? (pressed && failing ? t(failing.fix, failing.params) : null);
  const confirmError =
    newError === null && pressed && !failing
      ? confirm === ''
        ? t('s16.confirmEmpty')
        : confirm !== value
          ? t('s16.mismatch')
          : null
      : null;

  function apply(o: PasswordOutcome) {
    switch (o.go) {
      case 'home':
        return;
      case 'devices':
        store.setPending(null);
        store.setDeviceLimit(o.deviceLimit);
        void navigate({ to: '/thiet-bi' });
        return;
      case 'field':
        setServerText(o.text ?? (o.rate ? t('s15.rateLimited') : null));
        focusNext.current = newRef.current;
        return;
      case 'expired':
        setFailure('expired');
        return;
      case 'alert':
        setFailure(o.kind);
    }
  }

  async function submit(e?: FormEvent) {
    e?.preventDefault();
    if (busy.current) return;
    setPressed(true);
    setServerText(null);
    setFailure(null);
    if (failing) {
      focusNext.current = newRef.current;
      return;
    }
    if (confirm !== value) {
      focusNext.current = confirmRef.current;
      return;
    }
    busy.current = true;
    setSending(true);
    try {
      const r = await client.mutate({
        mutation: COMPLETE_FIRST_PASSWORD,
        variables: { input: { ticket: pending.ticket, newPassword: value } },
      });
      if (r.error) throw r.error;
      const o = passwordOutcome(r.data?.completeFirstPasswordChange);
      if (o.go === 'home') {
        try {
          await deps.setToken(o.token);
        } catch {
          setFailure('server');
          return;
        }
        store.setFlash({ kind: 'success', title: t('s16.saved') });
        await client.resetStore().catch(() => undefined);
        await navigate({ to: '/' });
        // Only now: an empty store would send this screen back to sign-in.
        useClassroom.getState().reset();
        return;
      }
      apply(o);
    } catch (err) {
      apply(passwordFailure(err));
    } finally {
      busy.current = false;
      setSending(false);
    }
  }

  const name = clipPerson(givenName(pending.fullName, pending.kind));
  return (
    <AuthLayout banner={{ schoolName: store.schoolName, logoUrl: store.schoolLogo, title: t('s16.banner'), text: t('s16.bannerText') }}>
      <form className="app-auth-form" onSubmit={(e) => void submit(e)} noValidate>
        <h1 ref={heading} tabIndex={-1}>
          {t('s16.title', { name })}
        </h1>
        <p>{t('s16.text')}</p>
        <input type="text" name="username" autoComplete="username" value={pending.username} readOnly hidden />
        <PasswordField
          label={t('s16.newPassword')}
          value={value}
          inputRef={newRef}
          autoComplete="new-password"
          state={sending ? 'sending' : newError ? 'error' : 'default'}
          hint={newError ?? undefined}
          onChange={(v) => {
            setValue(v);
            setServerText(null);
          }}
          live
          reserveHint
        />
        <ul className="app-auth-rules" aria-live="polite">
          {rules.map((r) => (
            <li key={r.id} data-passed={r.passed ? '' : undefined}>
              <Icon name={r.passed ? 'ph-check-circle' : 'ph-x-circle'} small />
              <span className="sr-only">{t(r.passed ? 'ok' : 'notOk')}</span>
              {t(r.label, r.params)}
            </li>
          ))}
        </ul>
        <PasswordField
          label={t('s16.confirm')}
          value={confirm}
          inputRef={confirmRef}
          autoComplete="new-password"
          state={sending ? 'sending' : confirmError ? 'error' : 'default'}
          hint={sending ? t('s16.saving') : (confirmError ?? undefined)}
          onChange={setConfirm}
          live
          reserveHint
        />
        {failure === 'expired' ? (
          <Alert
            kind="danger"
            title={t('s16.expired')}
            text={t('s16.expiredText')}
            actions={
              <Button
                variant="primary"
                onClick={() => {
                  store.setPending(null);
                  store.setNotice(null);
                  void navigate({ to: '/dang-nhap' });
                }}
              >
                {t('s16.toLogin')}
              </Button>
            }
          />
        ) : failure ? (
          <Alert kind="danger" title={t(failure === 'network' ? 's16.network' : 's15.server')} text={t('s15.kept')} />
        ) : null}
        <Button type="submit" variant="primary" block busy={sending} busyLabel={t('s16.submitting')}>
          {t('s16.submit')}
        </Button>
        <p className="app-auth-help">
          <strong>{t('s16.remember')}</strong> {t('s16.rememberText')}
        </p>
      </form>
    </AuthLayout>
  );
}
