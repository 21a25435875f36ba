// Too many devices: the student signs one out to get in on this one.

import { useApolloClient } from '@apollo/client/react';
import { Navigate, useNavigate } from '@tanstack/react-router';
import { useEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '@moravine/classroom-kit/components/index';
import { RESOLVE_DEVICE_LIMIT } from '../api';
import { useClassroom, type DeviceLimit } from '../app/store';
import { AuthLayout } from '../components/AuthLayout';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { useT } from '../i18n';
import type { Lookup } from '@moravine/classroom-kit/i18n/index';
import { authDeps, type AuthDeps } from './auth-deps';
import { deviceRows, type When } from './device-rows';
import { DEVICE_NAME_MAX, clipText } from '@moravine/classroom-kit/logic/clip-text';

export function DeviceLimitScreen({ deps }: { deps?: Partial<AuthDeps> } = {}) {
  const limit = useClassroom((s) => s.deviceLimit);
  if (!limit) return <Navigate to="/dang-nhap" replace />;
  return <DeviceLimitForm limit={limit} deps={authDeps(deps)} />;
}

function whenText(t: Lookup, w: When): string {
  return t(`s17.${w.day}`, { time: w.time, date: w.date });
}

function DeviceLimitForm({ limit, deps }: { limit: DeviceLimit; deps: AuthDeps }) {
  const t = useT();
  const client = useApolloClient();
  const navigate = useNavigate();
  const store = useClassroom();
  const [chosen, setChosen] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [message, setMessage] = useState<'choose' | 'changed' | 'failed' | null>(null);
  const busy = useRef(false);
  const heading = useRef<HTMLHeadingElement>(null);
  const firstDevice = useRef<HTMLInputElement>(null);
  const [now] = useState(() => deps.now());
  const rows = useMemo(() => deviceRows(limit.others, now), [limit.others, now]);

  useEffect(() => heading.current?.focus(), []);

  async function submit() {
    if (busy.current) return;
    if (!chosen) {
      setMessage('choose');
      firstDevice.current?.focus();
      return;
    }
    busy.current = true;
    setSending(true);
    setMessage(null);
    try {
      const r = await client.mutate({ mutation: RESOLVE_DEVICE_LIMIT, variables: { ticket: limit.ticket, deviceId: chosen } });
      if (r.error) throw r.error;
      const res = r.data?.resolveDeviceLimit;
      if (res?.status === 'OK' && res.sessionToken) {
        try {
          await deps.setToken(res.sessionToken);
        } catch {
          setMessage('failed');
          return;
        }
        await client.resetStore().catch(() => undefined);
        await navigate({ to: '/' });
        useClassroom.getState().reset();
      } else if (res?.status === 'DEVICE_LIMIT_REACHED' && res.deviceLimit) {
        store.setDeviceLimit(res.deviceLimit);
        setChosen(null);
        setMessage('changed');
      } else if (res?.status === 'TICKET_EXPIRED') {
        store.setDeviceLimit(null);
        store.setNotice('deviceExpired');
        void navigate({ to: '/dang-nhap' });
      } else {
        setMessage('failed');
      }
    } catch {
      setMessage('failed');
    } finally {
      busy.current = false;
      setSending(false);
    }
  }

  return (
    <AuthLayout
      banner={{
        schoolName: store.schoolName,
        logoUrl: store.schoolLogo,
        title: t('s17.banner', { max: String(limit.maxDevices) }),
        text: t('s17.bannerText'),
      }}
    >
      <div className="app-auth-form">
        <h1 ref={heading} tabIndex={-1}>
          {t('s17.title', { count: limit.others.length })}
        </h1>
        <p>{t('s17.text')}</p>
        <div role="radiogroup" aria-label={t('s17.list')} className="app-devices">
          <div className="app-device" data-current="">
            <Icon name="ph-monitor" />
            <p>{t('s17.current')}</p>
            <p>{t('s17.currentText')}</p>
          </div>
          {rows.map((row, i) => {
            const shown = clipText(row.label, DEVICE_NAME_MAX);
            const label = row.n === null ? shown : t('s17.numbered', { label: shown, n: String(row.n) });
            const detail = [
              row.lastUsed ? t('s17.lastUsed', { when: whenText(t, row.lastUsed) }) : null,
              row.firstUsed ? t('s17.firstUsed', { when: whenText(t, row.firstUsed) }) : null,
            ]
              .filter(Boolean)
              .join(' · ');
            return (
              <label key={row.id} className="app-device" data-chosen={chosen === row.id ? '' : undefined}>
                <input
                  ref={i === 0 ? firstDevice : undefined}
                  type="radio"
                  name="device"
                  value={row.id}
                  checked={chosen === row.id}
                  disabled={sending}
                  onChange={() => {
                    setChosen(row.id);
                    if (message === 'choose') setMessage(null);
                  }}
                />
                <Icon name={row.tablet ? 'ph-device-tablet' : 'ph-monitor'} />
                <span className="app-device-label">{label}</span>
                <span className="app-device-detail">
                  {sending && chosen === row.id ? t('s17.signingOut') : detail}
                </span>
              </label>
            );
          })}
        </div>
        <p className={message === 'choose' ? 'app-auth-hint-strong' : undefined} aria-live="polite">
          {message === 'choose' ? t('s17.choose') : message === 'changed' ? t('s17.changed') : ''}
        </p>
        {message === 'failed' ? <Alert kind="danger" title={t('s17.failed')} text={t('s17.failedText')} /> : null}
        <Button variant="primary" block busy={sending} busyLabel={t('s17.submitting')} onClick={() => void submit()}>
          {t('s17.submit')}
        </Button>
        <Button
          variant="ghost"
          block
          disabled={sending}
          onClick={() => {
            store.setDeviceLimit(null);
            void navigate({ to: '/dang-nhap' });
          }}
        >
          {t('s17.back')}
        </Button>
        <p className="app-auth-help">{t('s17.help')}</p>
      </div>
    </AuthLayout>
  );
}
