// The kit's screens, for the application.
export { DeviceCheck, type DeviceCheckProps, type DeviceCheckHeader } from './DeviceCheck';
export { WaitingRoom, type WaitingRoomProps } from './WaitingRoom';
export { NoticePage, type NoticePageProps, type NoticeKind, type RemovedCard } from './NoticePage';
export type { LockedForm } from './waiting-room-locked';
export { RoomSound, type RoomSoundProps } from './room-sound';
export { StudentRoom } from './StudentRoom';
export { SpeakerStage } from './student-room/people/SpeakerStage';
export { ClassSky, ReactionPicker, ReactionStream, StudentHandTool } from '../components/RoomTools';
export { useRoomHandsContext, type RoomHands } from './student-room/hands/use-room-hands';
export { LeaveButton } from './student-room/parts';
export { StudentDock, type StudentDockProps } from './student-room/dock/StudentDock';
export { RoomShareButton, useRoomShareContext, type StudentShare } from '../share/student';
