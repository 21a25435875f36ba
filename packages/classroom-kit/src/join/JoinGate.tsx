// The join-by-link panel: the lesson of the link, then what became of it
// (entering, opened in the application, a failure, signed out).

import { useEffect, useRef } from 'react';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { Spinner } from '../components/spinner';
import { gateHeading, gateNotice } from './gate-view';
import { RETRYABLE_FAILURES, type JoinState } from './model';
import { JOIN_ROLE_LABELS, JOIN_TEXTS, fillJoinText } from './texts';
import { clipPerson } from '../logic/clip-text';
import './join-gate.css';

export interface JoinGateProps {
  state: JoinState;
  /** The page clock, for the opening countdown. */
  now: number;
  /** Student sizes. */
  student?: boolean;
  onRetry?: () => void;
  onLeave?: () => void;
  /** A line above everything else ("Do … gửi liên kết"). */
  info?: string | null;
}

export function JoinGate({ state, now, student, onRetry, onLeave, info }: JoinGateProps) {
  const heading = gateHeading(state);
  const notice = gateNotice(state, now);
  const headingRef = useRef<HTMLHeadingElement>(null);
  // A screen reader hears the outcome from the top; entering keeps its place.
  const focusKey = state.kind === 'failure' ? `failure:${state.failure}` : state.kind;
  useEffect(() => {
    if (focusKey !== 'entering') headingRef.current?.focus();
  }, [focusKey]);

  return (
    <section className="kit-join-gate" data-component="JoinGate" data-state={state.kind}>
      {info ? (
        <p className="kit-join-gate-info" data-role="info">
          {info}
        </p>
      ) : null}
      <h1 ref={headingRef} tabIndex={-1} className="kit-join-gate-heading">
        {heading.title}
      </h1>
      {heading.lesson ? <p className="kit-join-gate-lesson">{heading.lesson}</p> : null}
      {heading.when ? <p className="kit-join-gate-when">{heading.when}</p> : null}

      {state.kind === 'entering' ? (
        <div className="kit-join-gate-entering" role="status">
          <p className="kit-join-gate-busy">
            <Spinner />
            <span>{JOIN_TEXTS.entering}</span>
          </p>
          {state.viewer ? <p className="kit-join-gate-viewer">{clipPerson(state.viewer)}</p> : null}
          {state.role ? <p className="kit-join-gate-role">{JOIN_ROLE_LABELS[state.role]}</p> : null}
          {state.destination === 'PREP' ? <p className="kit-join-gate-hint">{JOIN_TEXTS.prepHint}</p> : null}
          {state.replacedFullName ? (
            <p className="kit-join-gate-hint">{fillJoinText(JOIN_TEXTS.replacedHint, { name: clipPerson(state.replacedFullName) })}</p>
          ) : null}
        </div>
      ) : null}

      {state.kind === 'appOpened' ? <Alert kind="success" title={JOIN_TEXTS.appOpened} text={JOIN_TEXTS.appOpenedText} /> : null}

      {notice ? (
        <Alert
          kind={notice.kind}
          title={notice.title}
          text={notice.text ?? undefined}
          actions={
            state.kind === 'failure' && RETRYABLE_FAILURES.has(state.failure) && onRetry ? (
              <Button variant="primary" student={student} onClick={onRetry}>
                {JOIN_TEXTS.retry}
              </Button>
            ) : undefined
          }
        />
      ) : null}

      {state.kind === 'signedOut' ? (
        <Button variant="ghost" student={student} onClick={onLeave}>
          {JOIN_TEXTS.toSignIn}
        </Button>
      ) : null}
    </section>
  );
}
