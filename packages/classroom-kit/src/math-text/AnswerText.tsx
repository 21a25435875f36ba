// A student's short answer: drawn as a formula when it was typed as one,
// as plain words otherwise.

import { TypedMath } from './TypedMath';
import { readsAsFormula } from './typed';

export function AnswerText({ text, size }: { text: string; size?: number }) {
  return readsAsFormula(text) ? <TypedMath keys={text} size={size} /> : <>{text}</>;
}
