// The items of the device check: what each status shows, and whether it passed.

import type { ReactNode } from 'react';
import { Alert } from '../components/alert';
import { Button, type ButtonVariant } from '../components/button';
import { Icon } from '../components/icon';
import { StatusPill } from '../components/status-pill';
import { meterBars, type CamStatus, type MicStatus, type NetLevel, type NetStatus } from '../logic/device-check';
import type { LocalMedia } from '../livekit/useLocalMedia';
import type { SpeakerCheck } from './use-speaker-check';
import { fill, type DeviceCheckTexts } from './device-check-texts';
import { SignalBars } from '../components/signal-bars';
import { DEVICE_NAME_MAX, clipText } from '../logic/clip-text';

export interface Item {
  key: 'mic' | 'cam' | 'spk' | 'net';
  pass: boolean;
  node: ReactNode;
}

const ITEM_ICONS: Record<Item['key'], string> = {
  mic: 'ph-microphone',
  cam: 'ph-video-camera',
  spk: 'ph-speaker-high',
  net: 'ph-wifi-high',
};

export function Meter({ level, label }: { level: number; label?: string }) {
  const bars = meterBars(level);
  return (
    <span className="dc-meter" role="meter" aria-label={label} aria-valuemin={0} aria-valuemax={5} aria-valuenow={bars} data-bars={bars}>
      {[1, 2, 3, 4, 5].map((i) => (
        <span key={i} data-on={i <= bars ? '' : undefined} />
      ))}
    </span>
  );
}

function Row({ name, kind, title, steps, actions, extra }: { name: Item['key']; kind: 'ok' | 'info' | 'warning' | 'danger'; title: string; steps?: string[]; actions?: ReactNode; extra?: ReactNode }) {
  return (
    <section className="dc-item" data-item={name} data-state={kind}>
      <span className="dc-item-icon" aria-hidden="true">
        <Icon name={ITEM_ICONS[name]} />
      </span>
      <div className="dc-item-body">
        <p className="dc-item-title">{title}</p>
        {extra ? <div className="dc-item-extra">{extra}</div> : null}
        {steps?.length ? (
          <ol className="dc-steps">
            {steps.map((s) => (
              <li key={s}>{s}</li>
            ))}
          </ol>
        ) : null}
        {actions ? <div className="dc-actions">{actions}</div> : null}
      </div>
    </section>
  );
}

export interface MicItemProps {
  t: DeviceCheckTexts;
  status: MicStatus;
  micOn: boolean;
  audioOk: boolean;
  media: LocalMedia;
  fixVariant: ButtonVariant;
  listOpen: boolean;
  onToggleList(): void;
}

export function micItem({ t, status, micOn, audioOk, media, fixVariant, listOpen, onToggleList }: MicItemProps): Item {
  const name = media.mics.length > 1 && media.micLabel ? fill(t.using, { name: clipText(media.micLabel, DEVICE_NAME_MAX) }) : null;
  const nameLine = name ? <p className="dc-using truncate">{name}</p> : null;
  const retry = (
    <Button key="retry" variant={fixVariant} student onClick={() => media.retryMic()}>
      {t.retry}
    </Button>
  );
  const choose = (
    <Button key="choose" variant="secondary" student onClick={onToggleList} aria-expanded={listOpen}>
      {t.chooseMic}
    </Button>
  );
  const list = listOpen ? (
    <fieldset className="dc-mic-list">
      <legend>{t.micListTitle}</legend>
      {media.mics.length < 2 ? <p>{t.oneMic}</p> : null}
      {media.mics.map((m, i) => (
        <label key={m.deviceId}>
          <input
            type="radio"
            name="dc-mic"
            checked={m.deviceId === media.currentMicId}
            onChange={() => media.chooseMic(m.deviceId)}
            // The one in use never changes, so its click is what tests it again.
            onClick={() => m.deviceId === media.currentMicId && media.chooseMic(m.deviceId)}
          />
          {clipText(m.label, DEVICE_NAME_MAX) || fill(t.micN, { n: i + 1 })}
          {m.deviceId === media.currentMicId ? <span> {t.inUse}</span> : null}
        </label>
      ))}
    </fieldset>
  ) : null;
  const item = (kind: 'ok' | 'info' | 'warning' | 'danger', title: string, extra?: ReactNode, steps?: string[], actions?: ReactNode[]): Item => ({
    key: 'mic',
    pass: status === 'ok' && !listOpen,
    node: <Row name="mic" kind={kind} title={title} extra={extra} steps={steps} actions={actions} />,
  });
  if (status === 'checking') {
    if (!micOn) return item('info', t.mic.off);
    if (!audioOk) return item('info', t.mic.tapFirst, <Meter level={0} label={t.names.mic} />);
    return item('info', t.mic.checking, <>{nameLine}<Meter level={media.level} label={t.names.mic} /></>);
  }
  switch (status) {
    case 'ok':
      return item('ok', t.mic.ok, <>{nameLine}<Meter level={media.level} label={t.names.mic} /><StatusPill tone="success" icon="ph-check" className="dc-pill">{t.okPill}</StatusPill>{list}</>);
    case 'silent':
      return item('warning', t.mic.silent, <>{nameLine}{list}</>, [t.mic.silentStep, t.otherMicHint], [choose, retry]);
    case 'busy':
      return item('danger', t.mic.busy, <>{nameLine}{list}</>, [t.mic.busyStep, t.otherMicHint], [choose, retry]);
    case 'blocked':
      return item('danger', t.mic.blocked, null, [t.mic.blockedStep, t.doneRetry], [retry]);
    case 'none':
      return item('danger', t.mic.none, null, [t.mic.noneStep, t.doneRetry], [retry]);
    default:
      return item('warning', t.mic.pending, null, [t.pendingStep, t.doneRetry], [retry]);
  }
}

export function camItem(t: DeviceCheckTexts, status: CamStatus, required: boolean, retry: () => void, fixVariant: ButtonVariant): Item {
  const again = (
    <Button variant={fixVariant} student onClick={retry}>
      {t.retry}
    </Button>
  );
  const row = (kind: 'ok' | 'info' | 'warning' | 'danger', title: string, steps?: string[], actions?: ReactNode): Item => ({
    key: 'cam',
    pass: status === 'ok',
    node: <Row name="cam" kind={kind} title={title} steps={steps} actions={actions} />,
  });
  switch (status) {
    case 'opening':
      return row('info', t.cam.opening);
    case 'ok':
      return row('ok', t.cam.ok);
    case 'off':
      return row('info', t.cam.off);
    case 'none':
      return required ? row('danger', t.cam.noneRequired) : row('info', t.cam.none);
    case 'pending':
      return row('warning', t.cam.pending, [t.pendingStep, t.doneRetry], again);
    case 'blocked':
      return row('danger', t.cam.blocked, [t.cam.blockedStep, t.doneRetry], again);
    default:
      return row('danger', t.cam.busy, [t.cam.busyStep, t.doneRetry], again);
  }
}

export function speakerItem(t: DeviceCheckTexts, spk: SpeakerCheck, audioOk: boolean, fixVariant: ButtonVariant): Item {
  const row = (kind: 'ok' | 'info' | 'warning' | 'danger', title: string, steps?: string[], actions?: ReactNode): Item => ({
    key: 'spk',
    pass: spk.status === 'ok',
    node: <Row name="spk" kind={kind} title={title} steps={steps} actions={actions} />,
  });
  const again = (
    <Button variant={fixVariant} student onClick={spk.play}>
      {t.spk.again}
    </Button>
  );
  if (spk.status === 'ok') return row('ok', t.names.spk);
  if (!audioOk) return row('info', t.spk.locked, undefined, again);
  if (spk.status === 'preparing') return row('info', t.spk.preparing);
  if (spk.status === 'ask') {
    return row(
      'info',
      t.spk.ask,
      undefined,
      <>
        <Button variant={fixVariant} student onClick={() => spk.answer(true)}>
          {t.spk.yes}
        </Button>
        <Button variant="secondary" student onClick={() => spk.answer(false)}>
          {t.spk.no}
        </Button>
      </>,
    );
  }
  return row(
    'warning',
    t.spk.err,
    t.spk.errSteps,
    <>
      {again}
      {spk.outputs.length > 1 ? (
        <Button variant="secondary" student onClick={spk.nextOutput}>
          {t.spk.other}
        </Button>
      ) : null}
    </>,
  );
}

export function Bars({ level }: { level: NetLevel }) {
  return <SignalBars level={level} className="dc-bars" />;
}

export function netItem(t: DeviceCheckTexts, status: NetStatus, level: NetLevel | null, again: () => void, fixVariant: ButtonVariant): Item {
  const row = (kind: 'ok' | 'info' | 'warning' | 'danger', title: string, extra?: ReactNode, steps?: string[], actions?: ReactNode): Item => ({
    key: 'net',
    pass: status === 'ok' && level !== null,
    node: <Row name="net" kind={kind} title={title} extra={extra} steps={steps} actions={actions} />,
  });
  switch (status) {
    case 'checking':
      return row('info', t.net.checking);
    case 'ok':
      return row('ok', t.net.ok, level ? <Bars level={level} /> : null);
    case 'weak':
      return row('warning', t.net.weak, <Bars level={1} />, t.net.weakSteps);
    default:
      return row(
        'warning',
        t.net.fail,
        null,
        undefined,
        <Button variant={fixVariant} student onClick={again}>
          {t.retry}
        </Button>,
      );
  }
}

/** The summary row of everything that passed, in the items' order. */
export function summaryText(t: DeviceCheckTexts, passed: Item['key'][]): string | null {
  if (passed.length === 0) return null;
  const names = passed.map((k) => t.names[k]);
  return names.length === 1 ? fill(t.oneOk, { x: names[0]! }) : fill(t.allOk, { list: names.join(' · ') });
}

export { Alert };
