// The application's side of student photos.

export { headersOf, studentImageBackend, uploadSteps } from './backend';
export { studentImageErrorOf } from './errors';
export { IMAGE_PUT_TIMEOUT_MS, putFailureOf, putWithProgress, type PutOptions, type PutTimers } from './put';
