// The teammates strip: visiting teachers first, then the student, then the
// others in the server's order, each with what they are doing now.

import { useRoomT } from '../../i18n/language';
import { givenName, initials, nameParts } from '../../logic/names';
import { callOf } from '../../logic/teacher-call';
import type { MyGroupInfo, GroupVisitor } from '../groups/types';
import { MATE_SUB, mateStateOf, matesOrderOf, STAFF_IDENTITY, type MateState } from './group-room-rules';

export interface MatesLive {
  /** Media identities in the group room (the viewer included). */
  present: ReadonlySet<string>;
  speaking: ReadonlySet<string>;
  micOn: ReadonlySet<string>;
  writing: ReadonlySet<string>;
  away: ReadonlySet<string>;
}

export interface HsMatesProps {
  group: MyGroupInfo;
  viewerId: string;
  visitors: readonly GroupVisitor[];
  assistantId: string | null;
  language: string;
  little: boolean;
  live: MatesLive;
}

export function HsMates({ group, viewerId, visitors, assistantId, language, little, live }: HsMatesProps) {
  const t = useRoomT();
  if (group.members.length === 0) return null;
  const open = visitors.filter((v) => v.mode === 'OPEN');
  return (
    <section className="hs-mates" data-part="group-mates">
      <h3>{t('grpHsMatesH', { group: group.name, count: group.members.length })}</h3>
      <ul>
        {open.map((v) => {
          const assistant = v.id === assistantId;
          const talking = live.speaking.has(STAFF_IDENTITY + v.id);
          return (
            <li key={`v-${v.id}`} className="hs-mate teacher" data-mate={v.id} aria-label={callOf(language, v.fullName, null, assistant ? 'ASSISTANT' : 'MAIN_TEACHER')}>
              <i className="ph ph-chalkboard-teacher hs-mate-face" aria-hidden="true" />
              <span className="hs-mate-name">{givenName(v.fullName, false) || v.fullName}</span>
              <span className="hs-mate-sub">{talking ? t('grpHsMateTalking') : assistant ? t('taRole') : t('teacherGeneric')}</span>
            </li>
          );
        })}
        {matesOrderOf(group.members, viewerId).map((m) => {
          const me = m.id === viewerId;
          const leader = m.id === group.leaderId;
          const state: MateState = mateStateOf({
            away: live.away.has(m.id),
            talking: live.speaking.has(m.id),
            writing: live.writing.has(m.id),
            present: live.present.has(m.id),
            micOn: live.micOn.has(m.id),
          });
          const given = givenName(m.fullName, true) || m.fullName;
          const head = nameParts(m.fullName).head.join(' ');
          const sub = MATE_SUB[state] ?? (leader ? 'grpHsMateLeader' : null);
          return (
            <li key={m.id} className="hs-mate" data-mate={m.id} data-state={state} title={leader ? t('grpLeaderAria', { name: m.fullName }) : undefined}>
              <span className="hs-mate-face" aria-hidden="true">
                {initials(m.fullName)}
                {leader ? <span className="hs-mate-star">★</span> : null}
                {state === 'writing' ? <i className="ph ph-pen hs-mate-badge" /> : null}
              </span>
              {state === 'muted' && !me ? <i className="ph ph-microphone-slash hs-mate-badge" title={t('grpHsMateMuted', { name: given })} role="img" aria-label={t('grpHsMateMuted', { name: given })} /> : null}
              <span className="hs-mate-name">
                {me ? <span className="hs-mate-given">{t(little ? 'grpHsMateMeOnlyLittle' : 'grpHsMateMeOnly')}</span> : (
                  <>
                    {head && head !== given ? <span className="hs-mate-head">{head} </span> : null}
                    <span className="hs-mate-given">{given}</span>
                  </>
                )}
              </span>
              {sub ? <span className="hs-mate-sub">{t(sub)}</span> : null}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function HsCastPins({ casts }: { casts: readonly { id: string; body: string }[] }) {
  const t = useRoomT();
  if (casts.length === 0) return null;
  return (
    <ul className="hs-cast-pins" aria-label={t('hsCastPins')} data-part="group-casts">
      {casts.map((c) => (
        <li key={c.id}>
          <i className="ph ph-megaphone" aria-hidden="true" />
          {t('hsCastLine', { text: c.body })}
        </li>
      ))}
    </ul>
  );
}
