// The picture of the class board held on the "lost" page: the student board
// in its hold form on the held sync, so drawing goes on into the queue. The
// page around it says who taught (stroke labels and notices name the staff)
// and whether its own connection notice is up (then it is the only message).

import { createContext, createElement, useContext, useMemo, type ReactNode } from 'react';
import { BoardHold, boardT, type Gender, type StaffMember } from '@moravine/classroom-kit/board/screens';
import type { ActiveBoard, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import type { BoardFieldsFragment } from '../api';
import { boardInitOf } from '../lib/collab';
import { BoardToastLine, useBoardToast } from './room-board-toast';

export interface HeldLook {
  viewer: StudentRoomProps['viewer'];
  language: StudentRoomProps['language'];
  level: StudentRoomProps['board']['level'];
}

interface Person {
  id: string;
  fullName: string;
  givenName?: string | null;
  gender?: Gender | null;
}

export interface HeldStaff {
  staff: readonly StaffMember[];
  leadName?: string;
  leadGender?: Gender;
}

/** The class's lead teacher and assistant as the board names them ("Cô Lan", "Trợ giảng Hà"). */
export function heldStaffOf(people: { teacher?: Person | null; assistant?: Person | null } | null | undefined): HeldStaff {
  const nameOf = (p: Person) => p.givenName?.trim() || p.fullName;
  const lead = people?.teacher ?? null;
  const helper = people?.assistant ?? null;
  const staff: StaffMember[] = [];
  if (lead) staff.push({ id: lead.id, name: nameOf(lead), lead: true, gender: lead.gender ?? null });
  if (helper) staff.push({ id: helper.id, name: nameOf(helper), gender: helper.gender ?? null });
  return lead ? { staff, leadName: nameOf(lead), leadGender: lead.gender ?? null } : { staff };
}

export interface HeldPage {
  /** The last session known in class: its teacher and assistant. */
  people: { teacher?: Person | null; assistant?: Person | null } | null;
  /** The page's connection notice is up: the board keeps its toasts to itself. */
  noticeShowing: boolean;
}

/** Given by the page that shows the held board. */
export const HeldPageContext = createContext<HeldPage>({ people: null, noticeShowing: false });

function HeldClassBoard({ active, look }: { active: ActiveBoard; look: HeldLook }) {
  const page = useContext(HeldPageContext);
  const initial = useMemo(() => boardInitOf(active.initial as BoardFieldsFragment), [active.initial]);
  const viewer = useMemo(() => ({ id: look.viewer.id, name: look.viewer.fullName }), [look.viewer.id, look.viewer.fullName]);
  const staff = useMemo(() => heldStaffOf(page.people), [page.people]);
  // BoardHold gives each toast its time (4 s, 8 s for long ones).
  const [toast, setToast] = useBoardToast();
  return (
    <section data-part="held-board" data-board={initial.id}>
      <BoardHold
        sync={active.sync}
        initial={initial}
        viewer={viewer}
        level={look.level}
        language={look.language}
        staff={staff.staff}
        leadName={staff.leadName}
        leadGender={staff.leadGender}
        onToast={setToast}
        noticeShowing={page.noticeShowing}
      />
      {/* The page's connection notice coming up takes the place of a toast already shown. */}
      <BoardToastLine toast={page.noticeShowing ? null : toast} t={boardT(look.language)} language={look.language} />
    </section>
  );
}

export function heldBoardView(active: ActiveBoard, look: HeldLook): ReactNode {
  return createElement(HeldClassBoard, { active, look });
}
