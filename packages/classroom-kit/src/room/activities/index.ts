// Imported as '@moravine/classroom-kit/room/activities/index'.
export * from './types';
export * from './constants';
export * from './clock';
export * from './qc';
export * from './stars';
export * from './timer';
export * from './join-cue';
export * from './pick';
export { ActivitiesLayer, ActivitiesPills, ActivitiesStars, reactionsLocked } from './ActivitiesLayer';
export { TimerFace } from '../act-stage/TimerFace';
export { ActTimerStage } from '../act-stage/ActTimerStage';
export { ActPickStage, ActCalledPill } from '../act-stage/PickReveal';
export { QuickCheckSheet } from '../act-student/QuickCheckSheet';
export { JoinCueBand, useJoinCue } from '../act-student/JoinCueBand';
export { QcChart } from '../qc-chart/QcChart';
export { StarToast, useStarToast } from '../stars/StarToast';
export { StarSky } from '../stars/StarSky';
export { MyStarsPill } from '../stars-mine/MyStarsButton';
