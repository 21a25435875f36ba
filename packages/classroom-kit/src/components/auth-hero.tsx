// The school banner of the sign-in screens: greeting, school, today's date,
// over a quiet drawing. Hour and date are in school time and taken once.

import { useState } from 'react';
import { SCHOOL_TZ, viWeekday } from '../logic/time';
import { cx } from './class-names';
import { clipTitle } from '../logic/clip-text';
import { onFirstUse } from '../logic/on-first-use';

export type DayPart = 'morning' | 'noon' | 'afternoon' | 'evening';

export function dayPartOf(hour: number): DayPart {
  if (hour >= 5 && hour < 11) return 'morning';
  if (hour >= 11 && hour < 13) return 'noon';
  if (hour >= 13 && hour < 18) return 'afternoon';
  return 'evening';
}

const hourFmt = onFirstUse(() => new Intl.DateTimeFormat('en-GB', { timeZone: SCHOOL_TZ, hour: '2-digit', hourCycle: 'h23' }));
const dayMonthFmt = onFirstUse(() => new Intl.DateTimeFormat('en-GB', { timeZone: SCHOOL_TZ, day: 'numeric', month: 'numeric' }));

export function schoolHour(now: number): number {
  return Number(hourFmt().format(now));
}

/** "Thứ Ba, 10 tháng 3". */
export function heroDate(now: number): string {
  const parts = dayMonthFmt().formatToParts(now);
  const day = parts.find((p) => p.type === 'day')?.value ?? '';
  const month = parts.find((p) => p.type === 'month')?.value ?? '';
  return `${viWeekday(now)}, ${Number(day)} tháng ${Number(month)}`;
}

export interface AuthHeroProps {
  /** Greeting texts by part of the day. */
  greetings: Readonly<Record<DayPart, string>>;
  /** The school's name; while unknown, `title` and `text` stand in. */
  schoolName?: string | null;
  logoUrl?: string | null;
  title: string;
  text?: string;
  foot: string;
  now?: () => number;
  className?: string;
}

export function AuthHero({ greetings, schoolName, logoUrl, title, text, foot, now = Date.now, className }: AuthHeroProps) {
  const [at] = useState(now);
  const [logoFailed, setLogoFailed] = useState<string | null>(null);
  const school = clipTitle(schoolName);
  const showLogo = !!school && !!logoUrl && logoFailed !== logoUrl;
  return (
    <section className={cx('kit-auth-hero', className)} data-component="Comp_AuthHero" data-form="orbit">
      <AuthHeroArt />
      <div className="kit-auth-hero-body">
        <p className="kit-auth-hero-greeting">{greetings[dayPartOf(schoolHour(at))]}</p>
        {showLogo ? (
          <img className="kit-auth-hero-logo" src={logoUrl!} alt="" onError={() => setLogoFailed(logoUrl!)} />
        ) : null}
        {school ? (
          <p className="kit-auth-hero-school line-clamp-2 wrap-anywhere" title={school}>
            {school}
          </p>
        ) : (
          <>
            <p className="kit-auth-hero-school">{title}</p>
            {text ? <p className="kit-auth-hero-text">{text}</p> : null}
          </>
        )}
        <p className="kit-auth-hero-date">{heroDate(at)}</p>
        <p className="kit-auth-hero-foot">{foot}</p>
      </div>
    </section>
  );
}

/** Decoration only: each shape its own group, so the style can bring them in one by one. */
export function AuthHeroArt() {
  const dots = [];
  for (let r = 0; r < 5; r++) for (let c = 0; c < 5; c++) dots.push(<circle key={`${r}-${c}`} cx={340 + c * 22} cy={60 + r * 22} r={3} />);
  return (
    <svg className="kit-auth-hero-art" viewBox="0 0 520 520" aria-hidden="true" focusable="false">
      <g data-shape="sun">
        <circle cx={110} cy={110} r={56} />
      </g>
      <g data-shape="dots">{dots}</g>
      <g data-shape="arc">
        <path d="M40 420 A220 220 0 0 1 480 420" fill="none" strokeWidth={6} />
      </g>
      <g data-shape="book">
        <path d="M170 300 q45 -20 90 0 v90 q-45 -20 -90 0 z M260 300 q45 -20 90 0 v90 q-45 -20 -90 0 z" />
      </g>
      <g data-shape="pencil">
        <path d="M400 250 l60 -60 l18 18 l-60 60 l-24 6 z" />
      </g>
      <g data-shape="bubble">
        <path d="M60 220 h110 a16 16 0 0 1 16 16 v50 a16 16 0 0 1 -16 16 h-70 l-24 20 v-20 h-16 a16 16 0 0 1 -16 -16 v-50 a16 16 0 0 1 16 -16 z" />
        <circle cx={90} cy={261} r={6} />
        <circle cx={115} cy={261} r={6} />
        <circle cx={140} cy={261} r={6} />
      </g>
      <g data-shape="star">
        <path d="M440 360 l9 19 21 3 -15 15 4 21 -19 -10 -19 10 4 -21 -15 -15 21 -3 z" />
      </g>
      <g data-shape="circles">
        <circle cx={300} cy={200} r={8} />
        <circle cx={220} cy={150} r={5} />
        <circle cx={470} cy={110} r={6} />
      </g>
    </svg>
  );
}
