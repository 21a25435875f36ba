// The frame of the sign-in screens: the school banner beside the form.

import type { ReactNode } from 'react';
import { AuthHero } from '@moravine/classroom-kit/components/index';
import { useT } from '../i18n';
import './auth.css';

export interface AuthBanner {
  schoolName?: string | null;
  logoUrl?: string | null;
  /** Shown while the school is not known yet. */
  title: string;
  text?: string;
}

export function AuthLayout({ banner, children }: { banner?: AuthBanner | null; children: ReactNode }) {
  const t = useT();
  return (
    <div className="app-auth" data-component="Comp_AuthLayout">
      {banner ? (
        <AuthHero
          greetings={{
            morning: t('s15.morning'),
            noon: t('s15.noon'),
            afternoon: t('s15.afternoon'),
            evening: t('s15.evening'),
          }}
          foot={t('s15.foot')}
          {...banner}
        />
      ) : null}
      <main className="app-auth-main">{children}</main>
    </div>
  );
}
