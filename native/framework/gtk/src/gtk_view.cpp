#include "gtk_window.hpp"
#include "page_glue.hpp"

namespace weft {

void GtkView::send_answer(std::uint64_t call_id, const Answer& answer) {
  auto it = pending_.find(call_id);
  if (it == pending_.end()) return;
  PendingReply p = it->second;
  pending_.erase(it);
  // Replies are JSON envelopes; raw bytes go as base64, since the reply's
  // serialisation does not carry array buffers across.
  Json envelope;
  if (const Bytes* bytes = answer.bytes()) {
    gchar* b64 = g_base64_encode(bytes->data(), bytes->size());
    envelope = Json{{"ok", true}, {"b64", b64}};
    g_free(b64);
  } else if (const Json* json = answer.json()) {
    envelope = Json{{"ok", true}, {"value", *json}};
  } else {
    envelope = Json{{"ok", false}, {"error", *answer.error()}};
  }
  // As JSON text: the internals hand it on to the page's half as it is.
  std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_string(p.context, text.c_str());
  webkit_script_message_reply_return_value(p.reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(p.reply);
  g_object_unref(p.context);
}

void GtkView::send_event(const std::string& event, const Json& payload,
                         const std::vector<std::uint32_t>& listener_ids) {
  if (!view) return;
  Json msg{{"event", event}, {"payload", payload}, {"ids", listener_ids}};
  std::string text = msg.dump(-1, ' ', false, Json::error_handler_t::replace);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "m", "s", text.c_str());
  webkit_web_view_call_async_javascript_function(view, gtk::kDispatchBody, -1, g_variant_dict_end(&args),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace weft
