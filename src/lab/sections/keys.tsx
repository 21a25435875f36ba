// The command palette, the shortcut sheet and the student's own keys, in a
// room-like box with a chat field to type in and a confirmation scrim to
// raise. Every action run is logged by name in `data-lab-ran`.
import { useRef, useState } from 'react';
import { RoomLanguageProvider, useRoomT } from '@moravine/classroom-kit/i18n/index';
import { Button, useCommandPalette, useHsKeysSheet, useSelfKeys, type PaletteData, type PaletteItem } from '../kit';

function useLog() {
  const [ran, setRan] = useState<string[]>([]);
  const log = (what: string) => () => setRan((r) => [...r, what]);
  return { ran, log };
}

function Room() {
  const t = useRoomT();
  const { ran, log } = useLog();
  const [scrim, setScrim] = useState(false);
  const items = useRef<PaletteItem[]>([]);
  items.current = [
    { id: 'mic', label: 'Bật / tắt mic', icon: 'ph-microphone', keys: ['mod', 'shift', 'm'], run: log('mic') },
    { id: 'timer', label: 'Đếm giờ', icon: 'ph-timer', aliases: ['hẹn giờ'], run: log('timer') },
    { id: 'focus', label: 'Tập trung', icon: 'ph-lock', run: log('focus') },
    { id: 'chat', label: 'Mở Chat', icon: 'ph-chat-circle', keys: ['mod', 'shift', 'c'], run: log('chat') },
    {
      id: 'theme',
      label: 'Đổi nền bảng',
      icon: 'ph-gear',
      open: () => [
        { id: 'theme-light', label: 'Nền sáng', run: log('theme-light') },
        { id: 'theme-dark', label: 'Nền bảng đen', run: log('theme-dark') },
      ],
    },
    { id: 'report', label: 'Báo lỗi kết nối', searchOnly: true, run: log('report') },
    { id: 'leave', label: 'Rời lớp', icon: 'ph-sign-out', danger: true, run: log('leave') },
    { id: 'p-khai', label: 'Nguyễn Minh Khai', section: 'people', icon: 'ph-user', run: log('p-khai') },
    { id: 'p-an', label: 'Trần Văn An', section: 'people', icon: 'ph-user', run: log('p-an') },
  ];
  const source = (): PaletteData => ({
    items: items.current,
    now: [{ id: 'hand', label: 'Giơ tay', icon: 'ph-hand', keys: ['mod', 'shift', 'h'], run: log('hand') }],
  });
  const palette = useCommandPalette({ t, scope: 'lab', placeholder: t('cmdkPlaceholderHs'), enabled: true, source });
  const sheet = useHsKeysSheet(t, true);
  useSelfKeys({ mic: log('key-mic'), cam: log('key-cam'), chat: log('key-chat'), hand: log('key-hand') }, true);
  return (
    <div className="lab-room" data-lab-ran={ran.join(' ')}>
      <div className="lab-row">
        <Button id="keys-before">Trước</Button>
        <input id="keys-chat" aria-label="Nhắn tin" placeholder="Nhắn cho cả lớp" />
        <Button id="keys-scrim" onClick={() => setScrim(true)}>
          Hỏi lại
        </Button>
        <Button id="keys-palette" icon="ph-magnifying-glass" onClick={palette.open}>
          {t('cmdkTitle')}
        </Button>
      </div>
      <output id="keys-ran">{ran.join(' ')}</output>
      {scrim && (
        <div className="scrim lab-scrim">
          <div role="alertdialog" aria-label="Rời lớp?">
            <Button id="keys-scrim-close" onClick={() => setScrim(false)}>
              Ở lại
            </Button>
          </div>
        </div>
      )}
      {palette.element}
      {sheet.sheet}
    </div>
  );
}

export function KeysSection() {
  // ?lang=EN shows the room texts in English.
  const language = new URLSearchParams(location.search).get('lang') === 'EN' ? 'EN' : 'VI';
  return (
    <RoomLanguageProvider language={language}>
      <Room />
    </RoomLanguageProvider>
  );
}
