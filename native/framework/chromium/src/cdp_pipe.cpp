/*
 * Moves messages between the protocol client and Chromium's pipe without blocking the main loop.
 * Outgoing ones are framed into `outgoing`, and flush() writes what the pipe takes and leaves the
 * rest to a one-shot GLib watch. Incoming bytes go through the framer to the client, message by
 * message. Trouble in either direction leads to on_pipe_end(), which does its work once and sets
 * `ended`, the flag the other functions check.
 */
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "chromium_window.hpp"

namespace weft {

// --- the pipe ---

// WEFT_CDP_TRACE=1: every message both ways on standard error, for
// whoever works on this backend.
static const bool kTrace = std::getenv("WEFT_CDP_TRACE") != nullptr;

void ChromiumBackend::State::send_raw(std::string message) {
  if (ended) return;
  if (kTrace) std::fprintf(stderr, "cdp> %.600s\n", message.c_str());
  outgoing += cdp::frame(message);
  flush();
}

void ChromiumBackend::State::flush() {
  while (!outgoing.empty() && !ended) {
    ssize_t n = write(child.commands, outgoing.data(), outgoing.size());
    if (n > 0) {
      // A pipe may take only part: of 100 bytes with 60 written, the last 40 stay at the front for
      // the next round.
      outgoing.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // One watch is enough however many messages queue up meanwhile, since flush() sends the
      // whole of `outgoing`.
      if (!write_source)
        write_source = g_unix_fd_add(
            child.commands, G_IO_OUT,
            [](gint, GIOCondition, gpointer data) -> gboolean {
              auto* st = static_cast<State*>(data);
              // Cleared before flush(), which may have to install a new watch; returning
              // G_SOURCE_REMOVE drops the old one.
              st->write_source = 0;
              st->flush();
              return G_SOURCE_REMOVE;
            },
            this);
      return;
    }
    on_pipe_end("the DevTools pipe is closed");
    return;
  }
}

void ChromiumBackend::State::on_readable() {
  char buf[65536];
  for (;;) {
    ssize_t n = read(child.events, buf, sizeof buf);
    if (n > 0) {
      framer.feed(std::string_view(buf, static_cast<std::size_t>(n)));
      while (auto msg = framer.next()) {
        if (kTrace) std::fprintf(stderr, "cdp< %.600s\n", msg->c_str());
        client->receive(*msg);
        // Handling a message can send a command whose write fails, and on_pipe_end() has then
        // closed the descriptor this loop reads.
        if (ended) return;
      }
      // Checked after next() has run dry, so only the unfinished message counts towards the limit.
      if (framer.overflowed()) return on_pipe_end("Chromium sent a message past every limit");
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    return on_pipe_end(closing ? nullptr : "Chromium has ended");
  }
}

void ChromiumBackend::State::on_pipe_end(const char* why) {
  if (ended) return;
  // Set first: callbacks run by fail_all() may send again, and send_raw() then returns at once.
  ended = true;
  if (why) std::fprintf(stderr, "weft: %s\n", why);
  // The watches go before stop_child() closes their descriptors, so GLib never polls a closed or
  // reused one.
  if (read_source) g_source_remove(read_source);
  if (write_source) g_source_remove(write_source);
  read_source = write_source = 0;
  client->fail_all("Chromium has ended");
  stop_child();
  bool asked = closing;
  if (window) window->on_browser_gone();
  // A window that went away on its own ends the application; one the
  // framework closed is its own decision.
  if (!asked && sink) sink->on_terminate();
}

void ChromiumBackend::State::stop_child() { chromium::kill_group(child); }

}  // namespace weft
