// The join-by-link pieces of the kit, for screens.

export { JoinGate, type JoinGateProps } from './JoinGate';
export { EARLY_COUNTDOWN_MAX_MIN, gateHeading, gateNotice, notYetText, schoolDayText } from './gate-view';
export { JOIN_FAILURE_TEXTS, JOIN_ROLE_LABELS, JOIN_TEXTS, fillJoinText } from './texts';
