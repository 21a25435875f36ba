// What the review screen draws, as the server sends it (times are ISO text).

import type { ReviewKind, ReviewTab } from './logic';

export type RecordStatus = 'BUILDING' | 'ABNORMAL' | 'COMPLETED' | string;

export interface ReviewHeader {
  subjectName: string;
  className: string;
  scheduledStart: string | null;
  scheduledEnd: string | null;
  startedAt: string | null;
  endedAt: string | null;
  durationSeconds: number;
  status: RecordStatus;
  abnormalReason?: string | null;
  legacyMissingData?: boolean;
  teacherName?: string | null;
  teacherGender?: string | null;
}

export interface ReviewInterval {
  joinedAt: string;
  leftAt?: string | null;
  leftReason?: string | null;
  devicePlatform?: string | null;
  viaLobby?: boolean;
}

// How a student attended: on the student's own review and on the staff's
// list of the class.
export interface AttendanceFacts {
  arrival: string;
  lateMinutes: number;
  leftEarlyMinutes?: number | null;
  present: boolean;
  firstArrivalAt?: string | null;
  firstLobbyAt?: string | null;
  secondsInClass?: number | null;
}

export interface StudentDetail extends AttendanceFacts {
  lobbyVisits?: readonly string[];
  intervals: readonly ReviewInterval[];
  stars?: readonly { reason: string; givenAt?: string }[] | null;
  stageTurns?: readonly string[] | null;
  handsRaised?: number | null;
  quizzes?: readonly { quizRunId: string; quizTitle: string; itemCount: number; correctCount: number; answers: readonly { itemNo: number; answered: boolean; correct: boolean }[] }[] | null;
  groups?: readonly { roundNo: number; groupId: string; groupLabel: string; memberNames: readonly string[] }[] | null;
}

export interface MySession {
  starsTotal?: number | null;
  quizCorrect?: number | null;
  quizTotal?: number | null;
  participated: boolean;
  detail: StudentDetail | null;
}

export interface ReviewItem {
  id: string;
  kind: ReviewKind | string;
  title: string;
  defaultTitleSeq?: number | null;
  mime?: string | null;
  ownerName?: string | null;
  groupId?: string | null;
  groupRunNo?: number | null;
  seqInGroup?: number | null;
  visibleToStudentsAtEnd?: boolean | null;
  /** The signed address, filled in by the controller; null until known. */
  reviewUrl?: string | null;
}

export interface ReviewGroupRound {
  roundNo: number;
  startedAt?: string | null;
  endedAt?: string | null;
  task?: string | null;
  groups: readonly { groupId: string; label: string; memberNames: readonly string[]; workCount: number }[];
}

export interface ReviewQuizOption {
  index: number;
  text: string;
  isCorrect?: boolean | null;
  /** Staff: how many chose it. */
  chosenCount?: number | null;
}

export interface ReviewQuizQuestion {
  itemNo: number;
  type: string;
  prompt: string;
  imageRef?: string | null;
  options: readonly ReviewQuizOption[];
  keyVisible: boolean;
  myChoice?: readonly number[] | null;
  myCorrect?: boolean | null;
  myText?: string | null;
  trueAnswer?: string | null;
  /** Staff: students who answered it, and who got it right. */
  answeredStudents?: number | null;
  correctStudents?: number | null;
}

export interface ReviewQuizRun {
  quizRunId: string;
  quizTitle: string;
  itemCount: number;
  submitted: number;
  total: number;
  quizDeleted: boolean;
  questions: readonly ReviewQuizQuestion[];
  /** Staff: each student's marks. */
  students?: readonly { studentId: string; displayName: string; correctCount: number; answers: readonly { itemNo: number; answered: boolean; correct: boolean }[] }[] | null;
}

export interface TabData {
  items: readonly ReviewItem[];
  quizRuns: readonly ReviewQuizRun[];
  groupRounds: readonly ReviewGroupRound[];
}

export type Loadable<T> =
  | { state: 'idle' }
  | { state: 'loading' }
  | { state: 'ready'; data: T }
  | { state: 'forbidden' }
  | { state: 'error' };

export type TabStates = Partial<Record<ReviewTab, Loadable<TabData>>>;

export interface ReviewSummary {
  totalStudents: number;
  rosterTotal: number;
  present: number;
  onTime: number;
  late: number;
  leftEarly: number;
  absent: number;
  starsTotal?: number | null;
}

export interface ReviewStudentRow extends AttendanceFacts {
  studentId: string;
  displayName: string;
  groupLabels?: readonly string[] | null;
  stars?: number | null;
}

export interface ReviewStaff {
  accountId: string;
  displayName: string;
  role: string;
  arrival: string;
  lateMinutes: number;
  leftEarlyMinutes?: number | null;
  present: boolean;
  firstArrivalAt?: string | null;
  lastLeftAt?: string | null;
  intervals: readonly ReviewInterval[];
}
