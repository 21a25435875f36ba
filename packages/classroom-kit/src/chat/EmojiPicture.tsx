// One of the chat's six emoji drawn as the room's reaction picture, so the
// chat, the reactions on tiles and the flying ones look the same on every
// machine whatever emoji font it has.

import { BLANK_GIF } from '../logic/reactions';
import type { ChatEmoji } from './emoji';
import '../components/room-tools.css';

/** With a label the picture is named (a message's body); without, it is decoration (a named button's). */
export function EmojiPicture({ emoji, label }: { emoji: ChatEmoji; label?: string }) {
  return <img className="emoji chat-emoji" data-emoji={emoji.key} src={BLANK_GIF} alt={label ?? ''} aria-hidden={label ? undefined : true} draggable={false} />;
}
