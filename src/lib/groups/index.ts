export { myGroupViewOf } from './view';
export { groupActionsOf, myGroupFetcherOf, GroupActionError, type GroupCommands } from './actions';
export { groupShotUploader } from './upload';
