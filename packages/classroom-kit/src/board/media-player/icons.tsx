// The player's own small drawings: the kinds' marks, the music notes and the pause sign.

const PATHS = {
  'play-circle': 'M128 24a104 104 0 1 0 104 104A104 104 0 0 0 128 24Zm-24 64 64 40-64 40Z',
  waveform: 'M56 96v64M88 64v128M120 40v176M152 80v96M184 56v144M216 104v48',
  link: 'M112 144a40 40 0 0 0 56 0l40-40a40 40 0 0 0-56-56l-12 12M144 112a40 40 0 0 0-56 0l-40 40a40 40 0 0 0 56 56l12-12',
  'music-notes': 'M96 192a24 24 0 1 1-24-24 24 24 0 0 1 24 24Zm0 0V64l112-32v128m0 0a24 24 0 1 1-24-24 24 24 0 0 1 24 24Z',
  pause: 'M88 56v144M168 56v144',
} as const;

export type MediaIconName = keyof typeof PATHS;

export function MediaIcon({ name }: { name: MediaIconName }) {
  return (
    <svg className="kit-icon media-icon" data-icon={name} viewBox="0 0 256 256" aria-hidden="true" focusable="false">
      <path d={PATHS[name]} fill="none" stroke="currentColor" strokeWidth={16} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
