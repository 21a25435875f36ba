// Whether a key press belongs to typing (a text field, the formula editor,
// the chat) rather than to the stage's page flipping.

const NOT_TEXT = new Set(['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'file', 'color', 'image', 'hidden']);
const TYPING = 'textarea, select, [contenteditable=""], [contenteditable="true"], [role="textbox"], math-field, .mathed, .chat, [data-typing]';

export function typingTarget(target: unknown): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  if ((target as HTMLElement).isContentEditable) return true;
  if (target.closest(TYPING)) return true;
  const input = target.closest('input');
  return !!input && !NOT_TEXT.has((input.getAttribute('type') ?? 'text').toLowerCase());
}
