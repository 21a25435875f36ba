// The kit's icon drawings, one <symbol> per name on a 256-unit grid, drawn
// with the current text colour. Presentation attributes only: the page's
// security policy blocks style attributes in inserted markup.

const S = 'fill="none" stroke="currentColor" stroke-width="16" stroke-linecap="round" stroke-linejoin="round"';

const DRAWINGS: Record<string, string> = {
  'ph-info': `<circle cx="128" cy="128" r="96" ${S}/><path d="M120 120h8v56h8" ${S}/><circle cx="126" cy="84" r="12" fill="currentColor"/>`,
  'ph-warning-circle': `<circle cx="128" cy="128" r="96" ${S}/><path d="M128 80v56" ${S}/><circle cx="128" cy="172" r="12" fill="currentColor"/>`,
  'ph-warning': `<path d="M114 40 22 200a16 16 0 0 0 14 24h184a16 16 0 0 0 14-24L142 40a16 16 0 0 0-28 0Z" ${S}/><path d="M128 104v40" ${S}/><circle cx="128" cy="180" r="12" fill="currentColor"/>`,
  'ph-check-circle': `<circle cx="128" cy="128" r="96" ${S}/><path d="m88 136 24 24 56-56" ${S}/>`,
  'ph-check': `<path d="m40 144 56 56 120-128" ${S}/>`,
  'ph-x': `<path d="M200 56 56 200M56 56l144 144" ${S}/>`,
  'ph-x-circle': `<circle cx="128" cy="128" r="96" ${S}/><path d="m160 96-64 64m0-64 64 64" ${S}/>`,
  'ph-caret-down': `<path d="m208 96-80 80-80-80" ${S}/>`,
  'ph-caret-up': `<path d="m48 160 80-80 80 80" ${S}/>`,
  'ph-caret-left': `<path d="m160 208-80-80 80-80" ${S}/>`,
  'ph-caret-right': `<path d="m96 48 80 80-80 80" ${S}/>`,
  'ph-arrow-left': `<path d="M216 128H40m72-72-72 72 72 72" ${S}/>`,
  'ph-arrow-right': `<path d="M40 128h176m-72-72 72 72-72 72" ${S}/>`,
  'ph-arrow-clockwise': `<path d="M176 104h48V56" ${S}/><path d="M190 190a88 88 0 1 1 2-126l32 40" ${S}/>`,
  'ph-magnifying-glass': `<circle cx="112" cy="112" r="80" ${S}/><path d="m169 169 55 55" ${S}/>`,
  'ph-dots-three': `<circle cx="60" cy="128" r="14" fill="currentColor"/><circle cx="128" cy="128" r="14" fill="currentColor"/><circle cx="196" cy="128" r="14" fill="currentColor"/>`,
  'ph-plus': `<path d="M40 128h176M128 40v176" ${S}/>`,
  'ph-minus': `<path d="M40 128h176" ${S}/>`,
  'ph-microphone': `<rect x="88" y="24" width="80" height="144" rx="40" ${S}/><path d="M200 128a72 72 0 0 1-144 0m72 72v32" ${S}/>`,
  'ph-microphone-slash': `<path d="m48 40 160 176" ${S}/><path d="M168 124V64a40 40 0 0 0-73-23M88 104v24a40 40 0 0 0 61 34m51-34a72 72 0 0 1-9 35m-28 28a72 72 0 0 1-107-63m72 72v32" ${S}/>`,
  'ph-video-camera': `<rect x="24" y="64" width="160" height="128" rx="16" ${S}/><path d="m184 112 48-32v96l-48-32" ${S}/>`,
  'ph-video-camera-slash': `<path d="m48 40 160 176" ${S}/><path d="M96 64h72a16 16 0 0 1 16 16v56m0 40v0a16 16 0 0 1-16 16H40a16 16 0 0 1-16-16V80a16 16 0 0 1 16-16m144 48 48-32v96l-48-32" ${S}/>`,
  'ph-speaker-high': `<path d="M80 168H32a8 8 0 0 1-8-8V96a8 8 0 0 1 8-8h48l72-56v192ZM192 104a32 32 0 0 1 0 48m24-80a72 72 0 0 1 0 112" ${S}/>`,
  'ph-hand': `<path d="M104 120V48a20 20 0 0 1 40 0v64m0-32a20 20 0 0 1 40 0v72a80 80 0 0 1-160 0v-40a20 20 0 0 1 40 0m0 24V72a20 20 0 0 1 40 0" ${S}/>`,
  'ph-chat-circle': `<path d="M80 204a96 96 0 1 0-36-36l-12 44Z" ${S}/>`,
  'ph-keyboard': `<rect x="24" y="56" width="208" height="144" rx="16" ${S}/><path d="M64 96h128M64 128h128M80 160h96" ${S}/>`,
  'ph-star': `<path d="m128 24 30 66 72 8-54 49 15 71-63-36-63 36 15-71-54-49 72-8Z" ${S}/>`,
  'ph-star-fill': `<path d="m128 24 30 66 72 8-54 49 15 71-63-36-63 36 15-71-54-49 72-8Z" fill="currentColor" stroke="currentColor" stroke-width="16" stroke-linejoin="round"/>`,
  'ph-sign-out': `<path d="M112 40H48v176h64m56-128 40 40-40 40m40-40H104" ${S}/>`,
  'ph-gear': `<circle cx="128" cy="128" r="40" ${S}/><path d="M128 24v24m0 160v24M24 128h24m160 0h24M54 54l17 17m114 114 17 17M54 202l17-17M185 71l17-17" ${S}/>`,
  'ph-question': `<circle cx="128" cy="128" r="96" ${S}/><path d="M104 100a24 24 0 1 1 36 20c-8 5-12 10-12 20v4" ${S}/><circle cx="128" cy="180" r="12" fill="currentColor"/>`,
  'ph-monitor': `<rect x="24" y="40" width="208" height="144" rx="16" ${S}/><path d="M96 224h64m-32-40v40" ${S}/>`,
  'ph-users': `<circle cx="96" cy="96" r="48" ${S}/><path d="M16 200a96 96 0 0 1 160 0m-8-152a48 48 0 0 1 0 96m32 56a96 96 0 0 1 40 0" ${S}/>`,
  'ph-user': `<circle cx="128" cy="96" r="56" ${S}/><path d="M32 216a112 112 0 0 1 192 0" ${S}/>`,
  'ph-timer': `<circle cx="128" cy="136" r="88" ${S}/><path d="M128 136V88M104 24h48" ${S}/>`,
  'ph-cloud-slash': `<path d="M48 40l160 176" ${S}/><path d="M96 80a72 72 0 0 1 120 48 40 40 0 0 1 8 48M176 200H76a44 44 0 0 1-4-88" ${S}/>`,
  'ph-wifi-slash': `<path d="m48 40 160 176M24 96a160 160 0 0 1 56-32m56-8a160 160 0 0 1 96 40M56 128a112 112 0 0 1 48-24m64 8a112 112 0 0 1 32 16M92 160a64 64 0 0 1 72 0" ${S}/><circle cx="128" cy="200" r="12" fill="currentColor"/>`,
  'ph-smiley': `<circle cx="128" cy="128" r="96" ${S}/><path d="M88 152a48 48 0 0 0 80 0" ${S}/><circle cx="92" cy="108" r="12" fill="currentColor"/><circle cx="164" cy="108" r="12" fill="currentColor"/>`,
  'ph-pencil-simple': `<path d="M92 216H48v-44L164 56a16 16 0 0 1 22 0l22 22a16 16 0 0 1 0 22ZM136 84l36 36" ${S}/>`,
  'ph-trash': `<path d="M216 56H40m64 48v64m48-64v64M200 56v152a8 8 0 0 1-8 8H64a8 8 0 0 1-8-8V56m112 0V40a16 16 0 0 0-16-16h-48a16 16 0 0 0-16 16v16" ${S}/>`,
  'ph-lock': `<rect x="40" y="88" width="176" height="128" rx="16" ${S}/><path d="M88 88V56a40 40 0 0 1 80 0v32" ${S}/>`,
  'ph-eye': `<path d="M16 128s40-80 112-80 112 80 112 80-40 80-112 80S16 128 16 128Z" ${S}/><circle cx="128" cy="128" r="40" ${S}/>`,
  'ph-eye-slash': `<path d="m48 40 160 176" ${S}/><path d="M74 70C36 92 16 128 16 128s40 80 112 80a118 118 0 0 0 54-13m28-22c20-21 30-45 30-45s-40-80-112-80a120 120 0 0 0-20 2m-8 49a40 40 0 0 0 52 58" ${S}/>`,
  'ph-device-tablet': `<rect x="48" y="24" width="160" height="208" rx="16" ${S}/><path d="M112 196h32" ${S}/>`,
  'ph-graduation-cap': `<path d="m16 96 112-56 112 56-112 56Z" ${S}/><path d="M64 120v56c0 16 28 32 64 32s64-16 64-32v-56m48-24v72" ${S}/>`,
  'ph-download-simple': `<path d="M128 40v120m-48-48 48 48 48-48M40 176v32a16 16 0 0 0 16 16h144a16 16 0 0 0 16-16v-32" ${S}/>`,
  'ph-book-open': `<path d="M128 88a32 32 0 0 1 32-32h72v144h-72a32 32 0 0 0-32 32 32 32 0 0 0-32-32H24V56h72a32 32 0 0 1 32 32Zm0 0v144" ${S}/>`,
  'ph-wifi-high': `<path d="M24 96a160 160 0 0 1 208 0M56 128a112 112 0 0 1 144 0M92 160a64 64 0 0 1 72 0" ${S}/><circle cx="128" cy="200" r="12" fill="currentColor"/>`,
  'ph-door': `<path d="M56 224V40a8 8 0 0 1 8-8h128a8 8 0 0 1 8 8v184M32 224h192" ${S}/><circle cx="164" cy="132" r="12" fill="currentColor"/>`,
  'ph-door-open': `<path d="M32 224h192M56 224V40a8 8 0 0 1 8-8h128a8 8 0 0 1 8 8v184" ${S}/><path d="M56 224 136 200V56L56 32" ${S}/><circle cx="112" cy="132" r="12" fill="currentColor"/>`,
  'ph-hourglass': `<path d="M64 32h128M64 224h128M72 32c0 56 56 64 56 96s-56 40-56 96m112-192c0 56-56 64-56 96s56 40 56 96" ${S}/>`,
  'ph-hand-waving': `<path d="M94 78 78 50a20 20 0 0 1 35-20l36 62m-55-14a20 20 0 0 0-35 20l34 58m28-94 8 14a20 20 0 0 1 35-20l30 52a80 80 0 0 1-139 80l-32-56a20 20 0 0 1 35-20l16 28" ${S}/><path d="M176 24a48 48 0 0 1 40 28M40 184a48 48 0 0 0 28 40" ${S}/>`,
  'ph-calendar': `<rect x="40" y="48" width="176" height="168" rx="16" ${S}/><path d="M40 96h176M88 32v32m80-32v32" ${S}/>`,
  'ph-clock': `<circle cx="128" cy="128" r="96" ${S}/><path d="M128 72v56h56" ${S}/>`,
};

export const ICON_NAMES: readonly string[] = Object.keys(DRAWINGS);

export function spriteMarkup(): string {
  const symbols = Object.entries(DRAWINGS)
    .map(([id, body]) => `<symbol id="${id}" viewBox="0 0 256 256">${body}</symbol>`)
    .join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" data-kit-icons="" aria-hidden="true" focusable="false">${symbols}</svg>`;
}
