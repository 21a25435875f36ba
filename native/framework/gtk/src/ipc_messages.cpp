#include <optional>

#include "gtk_window.hpp"
#include "page_glue.hpp"
#include "weft/ipc_message.hpp"

namespace weft {

namespace {

// A string value whole: NULs included, where a C string would stop at the
// first one.
std::optional<std::string> whole_text(JSCValue* v) {
  if (!jsc_value_is_string(v)) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(v);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

std::optional<std::string> text_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  auto out = whole_text(v);
  g_object_unref(v);
  return out;
}

// Which frame the internals found themselves in: `top`, a boolean. Anything
// else is a message we cannot place.
CallFrame frame_of_message(JSCValue* value) {
  JSCValue* top = jsc_value_object_get_property(value, "top");
  CallFrame out = CallFrame::Unknown;
  if (jsc_value_is_boolean(top)) out = jsc_value_to_boolean(top) ? CallFrame::Top : CallFrame::Sub;
  g_object_unref(top);
  return out;
}

// The call a message of the page glue describes: {key, top, cmd, headers,
// args} with the headers and arguments as JSON text, or b64 for raw bytes.
Result<IncomingCall> call_of_message(JSCValue* value) {
  if (!jsc_value_is_object(value)) return Err{"invalid IPC message"};
  auto command = text_property(value, "cmd");
  if (!command) return Err{"invalid IPC message"};
  IncomingCall call;
  call.frame = frame_of_message(value);
  call.key = text_property(value, "key").value_or("");
  call.command = std::move(*command);
  if (auto headers = text_property(value, "headers")) {
    auto parsed = parse_call_headers(*headers);
    if (!parsed) return std::move(parsed).take_error();
    call.headers = std::move(parsed).value();
  }
  if (auto b64 = text_property(value, "b64")) {
    // Raw bodies travel as base64: script messages flatten typed arrays.
    if (b64->find('\0') != std::string::npos) return Err{"invalid IPC message"};
    gsize len = 0;
    guchar* data = g_base64_decode(b64->c_str(), &len);
    call.body = data ? Bytes(data, data + len) : Bytes{};
    g_free(data);
  } else if (auto args = text_property(value, "args")) {
    auto parsed = parse_call_args(*args);
    if (!parsed) return std::move(parsed).take_error();
    call.body = std::move(parsed).value();
  } else {
    call.body = Json();
  }
  return call;
}

}  // namespace

gboolean GtkWin::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (!win->web_.view) {
    webkit_script_message_reply_return_error_message(reply, "invalid IPC message");
    return TRUE;
  }
  auto parsed = call_of_message(value);
  if (!parsed) {
    webkit_script_message_reply_return_error_message(reply, parsed.error().c_str());
    return TRUE;
  }
  IncomingCall call = std::move(parsed).value();
  call.url = win->web_.url();
  call.id = win->web_.keep(reply, jsc_value_get_context(value));
  if (win->state_->sink) win->state_->sink->on_ipc(win->label_, std::move(call));
  return TRUE;
}

gboolean GtkWin::on_frame_report(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // Any frame can post here, so a report can only ever take trust away.
  std::string origin = whole_text(value).value_or("");
  if (!gtk::trusted_origin(win->state_->page.acl, win->label_, origin)) win->foreign_frame_ = true;
  JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  return TRUE;
}

}  // namespace weft
