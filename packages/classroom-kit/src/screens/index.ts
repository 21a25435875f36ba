// The kit's screens, for the application.
export { DeviceCheck, type DeviceCheckProps, type DeviceCheckHeader } from './DeviceCheck';
export { WaitingRoom, type WaitingRoomProps } from './WaitingRoom';
