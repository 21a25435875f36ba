// The bubble beside the mic when the teacher lets the student speak: it
// points at the button to press.

export function AllowedBubble({ text }: { text: string }) {
  return (
    <span className="room-bubble room-mic-allowed" role="status" data-part="mic-allowed">
      {text}
    </span>
  );
}
