// Sign-in: the school's code, then user name and password.

import { useApolloClient } from '@apollo/client/react';
import { useNavigate } from '@tanstack/react-router';
import { useEffect, useLayoutEffect, useRef, useState, type FormEvent } from 'react';
import { flushSync } from 'react-dom';
import { Icon } from '@moravine/classroom-kit/components/index';
import { LOGIN, ME, SCHOOL_BY_CODE } from '../api';
import { useClassroom } from '../app/store';
import { AuthLayout } from '../components/AuthLayout';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { PasswordField, TextField, type FieldState } from '../components/Field';
import { useT } from '../i18n';
import { canGoOn, codeStateOf, dropUnsureLookup, normalizeCode, retryOnBlur, dropFailedLookup } from '../lib/school-code';
import { recentSchools } from '../lib/school-recent';
import { signedOutKey, signedOutOf, type SignedOut } from '../lib/signed-out';
import { AuthAlertView } from './auth-alert';
import { authDeps, rememberSchool, type AuthDeps } from './auth-deps';
import { keyringAlert, loginFailure, loginOutcome, type AuthAlert } from './login-outcome';
import { useKeyringState } from '../app/keyring-status';
import { useSchoolLookup } from './use-school-lookup';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';

type Step = 'school' | 'account';

const CODE_HINTS = {
  sending: 's15.codeSending',
  bad: 's15.codeBad',
  offline: 's15.codeOffline',
  serverError: 's15.codeServerError',
} as const;

export function LoginScreen({ deps: given }: { deps?: Partial<AuthDeps> } = {}) {
  const deps = authDeps(given);
  const t = useT();
  const client = useApolloClient();
  const navigate = useNavigate();
  const store = useClassroom();
  const keyring = useKeyringState();

  const [step, setStep] = useState<Step>(() => (deps.rememberedSchoolCode() ? 'account' : 'school'));
  const [codeInput, setCodeInput] = useState(() => deps.rememberedSchoolCode());
  const [recent] = useState(() => recentSchools(deps.recentStorage));
  const [username, setUsername] = useState(store.draftUsername);
  const [password, setPassword] = useState('');
  const [marks, setMarks] = useState<{ code?: boolean; username?: boolean; password?: boolean }>({});
  const [alert, setAlert] = useState<AuthAlert | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [cachedReason, setCachedReason] = useState<SignedOut | null>(() => {
    try {
      return signedOutOf(client.readQuery({ query: ME })?.signedOutReason);
    } catch {
      return null;
    }
  });

  const heading = useRef<HTMLHeadingElement>(null);
  const codeRef = useRef<HTMLInputElement>(null);
  const userRef = useRef<HTMLInputElement>(null);
  const passRef = useRef<HTMLInputElement>(null);
  const focusNext = useRef<'code' | 'username' | 'password' | null>(null);
  const busy = useRef(false);

  const code = normalizeCode(codeInput);
  const school = useSchoolLookup(code, () => {
    if (stepRef.current === 'account') goTo('school', 'code');
  });
  const stepRef = useRef(step);
  stepRef.current = step;
  const state = codeStateOf(code, school.lookup, school.sending);
  const found = school.lookup?.kind === 'found' && school.lookup.code === code ? school.lookup : null;

  // A screen reader starts at the heading.
  useEffect(() => {
    // Unless a step change already asked for a field.
    if (!focusNext.current && document.activeElement === document.body) heading.current?.focus();
  }, []);
  useLayoutEffect(() => {
    const target = focusNext.current;
    if (!target) return;
    focusNext.current = null;
    ({ code: codeRef, username: userRef, password: passRef })[target].current?.focus();
  });

  function goTo(next: Step, focus: 'code' | 'username') {
    focusNext.current = focus;
    // The school card moves into the banner where the platform can animate it,
    // unless the student asked for less motion (the page's cross-fade is motion too).
    const doc = document as Document & { startViewTransition?: (update: () => void) => unknown };
    const still = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
    if (next !== stepRef.current && !still && typeof doc.startViewTransition === 'function') {
      try {
        doc.startViewTransition(() => flushSync(() => setStep(next)));
        return;
      } catch {
        // Fall through to a plain switch.
      }
    }
    setStep(next);
  }

  const reason = store.signedOut ?? cachedReason;

  function clearReason() {
    if (store.signedOut) store.setSignedOut(null);
    if (cachedReason) {
      setCachedReason(null);
      try {
        const me = client.readQuery({ query: ME });
        if (me) client.writeQuery({ query: ME, data: { ...me, signedOutReason: null } });
      } catch {
        // Nothing cached: nothing to clear.
      }
    }
  }

  /** The banner of the next screen names the school; the sign-in does not wait for it. */
  async function schoolInBackground(c: string) {
    try {
      const r = await client.query({ query: SCHOOL_BY_CODE, variables: { code: c }, fetchPolicy: 'network-only' });
      const s = r.data?.schoolByCode;
      if (s) useClassroom.getState().setSchool(s.name, deps.assetUrl(s.logoUrl));
    } catch {
      // The banner then shows the screen's own title.
    }
  }

  async function submit(e?: FormEvent) {
    e?.preventDefault();
    if (busy.current) return;
    const user = username.trim().toLowerCase();
    if (code === '' || state === 'bad') {
      school.setLookup((l) => dropUnsureLookup(l));
      setMarks({ code: code === '' });
      goTo('school', 'code');
      return;
    }
    if (user === '' || password === '') {
      setMarks({ username: user === '', password: password === '' });
      focusNext.current = user === '' ? 'username' : 'password';
      setAlert(null);
      return;
    }
    setMarks({});
    if (reason) clearReason();
    if (store.notice) store.setNotice(null);
    busy.current = true;
    setSubmitting(true);
    setAlert(null);
    // A name kept from an earlier sign-in may be another school's.
    if (found) store.setSchool(found.name, deps.assetUrl(found.logo));
    else store.setSchool(null, null);
    try {
      // Without the machine's key the server refuses the sign-in; a keyring
      // that will not open is said as such, before anything is sent.
      try {
        await deps.deviceKey();
      } catch (err) {
        setAlert(keyringAlert(err));
        return;
      }
      const device = await deps.deviceInfo();
      const r = await client.mutate({
        mutation: LOGIN,
        variables: {
          input: {
            username: user,
            password,
            surface: 'CLASSROOM',
            client: 'APP',
            device: { label: device.label, platform: device.platform },
            schoolCode: code,
          },
        },
      });
      if (r.error) throw r.error;
      const outcome = loginOutcome(r.data?.login, () => deps.schoolWebAddress(code));
      if (!found && outcome.go !== 'alert') void schoolInBackground(code);
      const remember = () => rememberSchool(deps, code, found?.name, found?.logo ?? null);
      switch (outcome.go) {
        case 'home':
          try {
            await deps.setToken(outcome.token);
          } catch (err) {
            // A token the keychain refused would only bounce the student back here.
            setAlert(keyringAlert(err));
            return;
          }
          remember();
          store.reset();
          await client.resetStore().catch(() => undefined);
          void navigate({ to: '/' });
          return;
        case 'password':
          remember();
          store.setDraftUsername(user);
          store.setPending({ ticket: outcome.ticket, fullName: outcome.fullName, kind: outcome.kind, slipPassword: password, username: user });
          void navigate({ to: '/doi-mat-khau' });
          return;
        case 'devices':
          remember();
          store.setDraftUsername(user);
          store.setDeviceLimit(outcome.deviceLimit);
          void navigate({ to: '/thiet-bi' });
          return;
        case 'alert':
          setAlert(outcome.alert);
          if (outcome.alert.focus === 'password') focusNext.current = 'password';
      }
    } catch (err) {
      setAlert(loginFailure(err));
    } finally {
      busy.current = false;
      setSubmitting(false);
    }
  }

  const notice = submitting || alert ? null : store.notice === 'deviceExpired' ? (
    <Alert kind="warning" title={t('s15.deviceExpired')} />
  ) : reason ? (
    <Alert kind={reason === 'LOCKED' ? 'warning' : 'info'} title={t(signedOutKey(reason))} />
  ) : null;

  const schoolLabel = clipTitle(found?.name ?? code);
  const banner =
    step === 'account'
      ? { schoolName: found?.name ?? null, logoUrl: deps.assetUrl(found?.logo ?? null), title: t('s15.title'), text: t('s15.titleText') }
      : null;

  return (
    <AuthLayout banner={banner}>
      {step === 'school' ? (
        <form
          className="app-auth-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (canGoOn(state)) goTo('account', 'username');
          }}
        >
          <h1 ref={heading} tabIndex={-1}>
            {t('s15.schoolStep')}
          </h1>
          <p>{t('s15.schoolStepText')}</p>
          {recent.length > 0 ? (
            <>
              <ul aria-label={t('s15.recent')} className="app-auth-recent">
                {recent.map((r) => (
                  <li key={r.code}>
                    <button
                      type="button"
                      onClick={() => {
                        setCodeInput(r.code);
                        school.setLookup({ code: r.code, kind: 'found', name: r.name, logo: r.logoUrl });
                        goTo('account', 'username');
                      }}
                    >
                      {r.logoUrl ? <img src={deps.assetUrl(r.logoUrl) ?? undefined} alt="" /> : <Icon name="ph-graduation-cap" />}
                      {clipTitle(r.name)}
                    </button>
                  </li>
                ))}
              </ul>
              <p>{t('s15.otherCode')}</p>
            </>
          ) : null}
          <TextField
            label={t('s15.code')}
            placeholder="hoasen"
            value={codeInput}
            inputRef={codeRef}
            autoCapitalize="off"
            autoComplete="organization"
            spellCheck={false}
            onChange={(v) => {
              setCodeInput(v);
              setMarks({});
              school.setLookup((l) => dropFailedLookup(l));
            }}
            onBlur={() => school.setLookup((l) => (l && l.code === code ? retryOnBlur(l) : l))}
            state={codeFieldState(state, marks.code === true && code === '')}
            hint={codeHint(state, marks.code === true && code === '', t)}
            spinner={state === 'sending'}
            live
            reserveHint
          />
          {found ? (
            <div className="app-auth-school" data-component="Comp_SchoolCard">
              {found.logo ? <img src={deps.assetUrl(found.logo) ?? undefined} alt="" /> : null}
              <p>{clipTitle(found.name)}</p>
              <p>{t('s15.codeOk')}</p>
            </div>
          ) : null}
          <Button type="submit" variant="primary" block disabled={!canGoOn(state)}>
            {t('s15.next')}
          </Button>
          {notice}
        </form>
      ) : (
        <form className="app-auth-form" onSubmit={(e) => void submit(e)} noValidate>
          <h1 ref={heading} tabIndex={-1}>
            {t('s15.accountStep')}
          </h1>
          <TextField
            label={t('s15.username')}
            value={username}
            inputRef={userRef}
            name="username"
            autoComplete="username"
            autoCapitalize="off"
            spellCheck={false}
            state={submitting ? 'sending' : marks.username ? 'error' : 'default'}
            hint={marks.username ? t('s15.usernameEmpty') : undefined}
            onChange={(v) => {
              setUsername(v);
              store.setDraftUsername(v);
            }}
            reserveHint
          />
          <PasswordField
            label={t('s15.password')}
            value={password}
            inputRef={passRef}
            name="password"
            autoComplete="current-password"
            state={submitting ? 'sending' : marks.password ? 'error' : 'default'}
            hint={
              submitting
                ? t(keyring.waiting ? 'keyring.waiting' : 's15.passwordSending')
                : marks.password
                  ? t('s15.passwordEmpty')
                  : undefined
            }
            onChange={setPassword}
            live
            reserveHint
          />
          <Button type="submit" variant="primary" block busy={submitting} busyLabel={t('s15.submitting')}>
            {t('s15.submit')}
          </Button>
          <p className="app-auth-switch">
            {t('s15.notSchool', { school: schoolLabel })}{' '}
            <button type="button" className="app-link" onClick={() => goTo('school', 'code')}>
              {t('s15.changeSchool')}
            </button>
          </p>
          {notice}
          {alert && !submitting ? <AuthAlertView alert={alert} onRetry={() => void submit()} /> : null}
          <p className="app-auth-help">{t('s15.forgot')}</p>
        </form>
      )}
    </AuthLayout>
  );
}

function codeFieldState(state: ReturnType<typeof codeStateOf>, emptyMarked: boolean): FieldState {
  if (emptyMarked || state === 'bad') return 'error';
  // The field stays editable while the lookup runs: typing on drops it.
  return state === 'ok' ? 'success' : 'default';
}

function codeHint(state: ReturnType<typeof codeStateOf>, emptyMarked: boolean, t: (k: string) => string): string | undefined {
  if (emptyMarked) return t('s15.codeEmpty');
  if (state === 'ok') return undefined;
  if (state in CODE_HINTS) return t(CODE_HINTS[state as keyof typeof CODE_HINTS]);
  return t('s15.codeHint');
}
