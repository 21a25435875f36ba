// The group room's "is speaking" report: a change is sent once it held for
// a moment and differs from the last one sent; while speaking it is sent
// again now and then (the school drops the flag after 3 s without one);
// a room closing while "speaking" was last sent sends "not speaking".

import { useEffect, useRef } from 'react';

/** A change must hold this long before it is sent. */
export const SPEAK_DEBOUNCE_MS = 300;
/** "Speaking" is sent again this often while it lasts. */
export const SPEAK_REFRESH_MS = 2_000;

/** `speaking`: the student's own speaking flag while the group phase is on; `send` errors are ignored. */
export function useSpeakingReport(speaking: boolean, send: (speaking: boolean) => Promise<unknown> | void): void {
  const sent = useRef<boolean | null>(null);
  const sendRef = useRef(send);
  sendRef.current = send;
  const post = (v: boolean) => {
    sent.current = v;
    void Promise.resolve()
      .then(() => sendRef.current(v))
      .catch(() => undefined);
  };

  useEffect(() => {
    if (speaking === (sent.current ?? false)) return;
    const id = setTimeout(() => post(speaking), SPEAK_DEBOUNCE_MS);
    return () => clearTimeout(id);
  }, [speaking]); // eslint-disable-line react-hooks/exhaustive-deps

  // Repeated while "speaking" is what was sent.
  useEffect(() => {
    if (!speaking) return;
    const id = setInterval(() => {
      if (sent.current === true) post(true);
    }, SPEAK_REFRESH_MS);
    return () => clearInterval(id);
  }, [speaking]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(
    () => () => {
      if (sent.current === true) post(false);
    },
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
}
