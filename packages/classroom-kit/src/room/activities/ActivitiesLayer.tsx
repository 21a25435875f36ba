// Every quick activity layer of the room, from the one activities record:
// the timer, the pick, the quick check, the join band, the stars' flights
// and announcement.

import { useContext, useMemo } from 'react';
import { useRoomT } from '../../i18n/language';
import { RoomQuizUpContext } from '../act-student-quiz/quiz-up';
import { ActTimerStage } from '../act-stage/ActTimerStage';
import { ActCalledPill, ActPickStage } from '../act-stage/PickReveal';
import { JoinCueBand } from '../act-student/JoinCueBand';
import { QuickCheckSheet } from '../act-student/QuickCheckSheet';
import { StarSky } from '../stars/StarSky';
import { StarToast } from '../stars/StarToast';
import { MyStarsPill } from '../stars-mine/MyStarsButton';
import { useRoomHandsContext } from '../../screens/student-room/hands/use-room-hands';
import { useRoomPeople } from '../../screens/student-room/people/context';
import { activityClock } from './clock';
import { actPillsOf } from './pick';
import { classmatesOf } from './room-of';
import { StageMediaPosContext } from './stage-media-pos';
import { starCountOf, starOnBand } from './stars';
import type { ActivityRoom, StudentRoomActivities } from './types';

export function ActivitiesLayer({ activities: a, room: given, groupRoom = false }: { activities: StudentRoomActivities; room: ActivityRoom; groupRoom?: boolean }) {
  const t = useRoomT();
  const remotes = useRoomPeople()?.room.remotes;
  const room = useMemo(() => (remotes ? { ...given, classmates: classmatesOf(given, remotes) } : given), [given, remotes]);
  const stageMedia = useContext(StageMediaPosContext);
  const quizUp = useContext(RoomQuizUpContext) || room.quizUp;
  const data = a.data;
  const stars = data?.stars ?? null;
  const timerLeft = () => {
    const tm = data?.timer;
    return tm && tm.state === 'RUNNING' && data ? activityClock.remainingS(tm.endsAt, data.serverNow) : null;
  };
  const nameOf = (id: string) => {
    const full = room.classmates.find((c) => c.id === id)?.fullName ?? '';
    return full.split(' ').filter(Boolean).pop() ?? '';
  };
  // A group room keeps the class's timer and star announcement; the rest belongs to the main room.
  if (groupRoom)
    return (
      <div className="act-layer" data-part="activities" data-group-room="">
        <ActTimerStage data={data} band={room.ageBand} t={t} />
        <StarToast event={a.starEvent} stars={stars} staff={room.staff} band={room.ageBand} t={t} />
      </div>
    );
  return (
    <div className="act-layer" data-part="activities" data-classmates={room.classmates.length}>
      <ActTimerStage data={data} band={room.ageBand} t={t} />
      <ActPickStage
        data={data}
        viewer={room.viewer}
        classmates={room.classmates}
        band={room.ageBand}
        t={t}
        starsOf={(id) => (starOnBand(stars) ? starCountOf(stars, id) : null)}
      />
      <QuickCheckSheet data={data} answer={a.answer} band={room.ageBand} t={t} flaky={room.flaky} quizUp={quizUp} />
      <JoinCueBand cue={a.joinCue} flaky={room.flaky} media={stageMedia} timerLeftS={timerLeft} t={t} />
      <StarSky stars={stars} viewerId={room.viewer.id} nameOf={nameOf} meName={t('actQcMine')} />
      <StarToast event={a.starEvent} stars={stars} staff={room.staff} band={room.ageBand} t={t} />
    </div>
  );
}

export function ActivitiesStars({ activities, room }: { activities: StudentRoomActivities; room: ActivityRoom }) {
  const t = useRoomT();
  return <MyStarsPill stars={activities.data?.stars ?? null} band={room.ageBand} t={t} />;
}

export function ActivitiesPills({ activities, room }: { activities: StudentRoomActivities; room: ActivityRoom }) {
  const t = useRoomT();
  // The speaking pill (drawn by the room's hands) takes the called pill's place.
  const speaking = !!useRoomHandsContext()?.speaking;
  const pick = activities.data?.pick;
  const called = !!pick && !pick.dismissed && pick.accountId === room.viewer.id;
  if (actPillsOf({ called, speaking }) !== 'called') return null;
  return <ActCalledPill data={activities.data} viewer={room.viewer} band={room.ageBand} t={t} />;
}

export { reactionsLocked } from './room-of';
