// Room texts of the lobby, in the subject's room language.

const vi = {
  waitTitle: 'Chờ giáo viên cho vào lớp',
  waitText: 'Giáo viên đã thấy bạn đang chờ.',
  otherDevText: 'Giáo viên sẽ duyệt cho bạn học trên máy này.',
  noTeacher: 'Giáo viên chưa vào lớp — chờ một chút.',
  noTeacherText: 'Giáo viên vào lớp sẽ thấy bạn đang chờ.',
  waitSoonT: 'Lớp sắp bắt đầu',
  waitSoonText: 'Giáo viên đang chuẩn bị — bạn sẽ vào lớp khi giáo viên mở.',
  waitSoonTLittle: 'Chờ giáo viên một chút nhé',
  waitSoonTextLittle: 'Giáo viên đang chuẩn bị bài',
  teacherAway: 'Giáo viên tạm rời lớp',
  waitAwayText: 'Lớp đang học. Giáo viên quay lại sẽ thấy bạn đang chờ.',
  waitAwayTextLittle: 'Giáo viên quay lại sẽ thấy bạn đang chờ nhé',
  admittedNow: 'Đang vào lớp…',
  joiningLobby: 'Đang vào phòng chờ…',
  otherDev: 'Xin vào từ máy khác',
  inLobby: 'Đang ở phòng chờ',
  startsAt: 'Lớp bắt đầu {{t}}',
  classOnNow: 'Lớp đang học',
  lostLobby: 'Mất kết nối — bạn vẫn giữ chỗ trong hàng chờ.',
  lostLobbyText: 'Kiểm tra mạng. Ứng dụng tự nối lại khi có mạng.',
  lobbyErr: 'Chưa vào được phòng chờ',
  lobbyErrText: 'Kiểm tra mạng rồi bấm Thử lại.',
  retry: 'Thử lại',
  leaveLobby: 'Rời phòng chờ',
  leaveLobbyQ: 'Rời phòng chờ?',
  leaveLobbyText: 'Nếu rời bây giờ, lúc quay lại bạn sẽ phải xếp hàng chờ từ đầu.',
  leaving: 'Đang rời…',
  stayWait: 'Ở lại chờ',
  previewAria: 'Xem trước camera',
  you: 'Bạn ·',
};

export type WaitingTexts = typeof vi;

const en: WaitingTexts = {
  waitTitle: 'Wait for your teacher to let you in',
  waitText: 'Your teacher can see you\u2019re waiting. To test your mic, turn on Mic and say \u201cHello\u201d.',
  otherDevText: 'Your teacher will approve this device.',
  noTeacher: 'Your teacher hasn\u2019t joined yet \u2014 hang on a moment.',
  noTeacherText: 'When your teacher joins, they\u2019ll see you\u2019re waiting.',
  waitSoonT: 'Class is about to start',
  waitSoonText: 'Your teacher is getting ready \u2014 you\u2019ll join when they open the class.',
  waitSoonTLittle: 'Wait a moment for your teacher',
  waitSoonTextLittle: 'Your teacher is getting the lesson ready',
  teacherAway: 'Your teacher stepped out',
  waitAwayText: 'Class is in progress \u2014 when your teacher comes back, they\u2019ll see you\u2019re waiting.',
  waitAwayTextLittle: 'Your teacher will see you waiting when they\u2019re back',
  admittedNow: 'Joining class\u2026',
  joiningLobby: 'Joining the waiting room\u2026',
  otherDev: 'Joining from another device',
  inLobby: 'In the waiting room',
  startsAt: 'Class starts at {{t}}',
  classOnNow: 'Class in progress',
  lostLobby: 'Connection lost \u2014 you keep your place in line.',
  lostLobbyText: 'Check your Wi-Fi. The app reconnects by itself.',
  lobbyErr: 'Couldn\u2019t join the waiting room',
  lobbyErrText: 'Check your Wi-Fi, then tap Try again.',
  retry: 'Try again',
  leaveLobby: 'Leave waiting room',
  leaveLobbyQ: 'Leave the waiting room?',
  leaveLobbyText: 'If you leave now, you\u2019ll have to queue again when you come back.',
  leaving: 'Leaving\u2026',
  stayWait: 'Keep waiting',
  previewAria: 'Camera preview',
  you: 'You \u00b7',
};

export function waitingTexts(lang: 'VI' | 'EN' | null | undefined): WaitingTexts {
  return lang === 'EN' ? en : vi;
}

export type AgeBand = 'LITTLE' | string | null | undefined;

export interface LobbyLook {
  title: string;
  text: string;
  door: boolean;
}

/** Title and text of the lobby by who is there. */
export function lobbyLook(t: WaitingTexts, s: { teacherPresent: boolean; teacherAway: boolean; otherDevice: boolean; ageBand: AgeBand }): LobbyLook {
  const little = s.ageBand === 'LITTLE';
  if (s.teacherPresent) return { title: t.waitTitle, text: s.otherDevice ? t.otherDevText : t.waitText, door: false };
  if (s.teacherAway) return { title: t.teacherAway, text: little ? t.waitAwayTextLittle : t.waitAwayText, door: false };
  if (s.ageBand == null) return { title: t.noTeacher, text: t.noTeacherText, door: false };
  if (little) return { title: t.waitSoonTLittle, text: t.waitSoonTextLittle, door: true };
  return { title: t.waitSoonT, text: t.waitSoonText, door: true };
}

export function statusPill(t: WaitingTexts, phase: 'joining' | 'waiting' | 'admitted', otherDevice: boolean): string {
  if (phase === 'admitted') return t.admittedNow;
  if (phase === 'joining') return t.joiningLobby;
  return otherDevice ? t.otherDev : t.inLobby;
}
