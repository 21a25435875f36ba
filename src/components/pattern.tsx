// The app's empty and error patterns. An empty screen gets the brand's orbit
// behind its icon; an error stays plain.

import { Pattern as KitPattern, type PatternProps as KitPatternProps } from '@moravine/classroom-kit/components/index';

export type { PatternKind } from '@moravine/classroom-kit/components/index';

export type PatternProps = Omit<KitPatternProps, 'decoration'>;

export function Pattern(props: PatternProps) {
  const orbit = props.kind === 'empty' ? <span className="app-orbit" aria-hidden="true" /> : undefined;
  return <KitPattern {...props} decoration={orbit} />;
}
