/*
 * Turns a WebKit scheme request into a ProtocolRequest, hands it to the sink, and builds WebKit's
 * response from what the sink passes to the callback. A request gets a not-found error instead
 * when there is no sink or its host is not localhost. The reference held on the request lets the
 * answer come after serve_scheme has returned.
 */
#include "app_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <span>

#include "gtk_state.hpp"
#include "weft/text.hpp"
#include "weft/url.hpp"

namespace weft::gtk {

void serve_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<GtkBackend::State*>(data);
  ProtocolRequest req;
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method ? method : "GET";
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  req.url = uri ? uri : "";
  auto parsed = Url::parse(req.url);
  // Null for a malformed escape, and the path then falls back to "/"; "/a%20b" becomes "/a b".
  // req.url keeps the escaped form.
  gchar* path = g_uri_unescape_string(parsed ? parsed->path.c_str() : "/", nullptr);
  req.path = path ? path : "/";
  g_free(path);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // Names are stored in lower case, so a lookup must use that form.
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
          (*static_cast<Headers*>(out))[ascii_lower(name)] = value;
        },
        &req.headers);
  }
  if (!state->sink || !parsed || parsed->host != "localhost") {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  // Released at the end of the callback, so the sink must call it exactly once: without a call the
  // request leaks, and a second call would use a reference already given up.
  g_object_ref(request);
  state->sink->on_protocol_request(std::move(req), [request](ProtocolResponse response) {
    std::span<const std::uint8_t> bytes = response.body_bytes();
    // A shared body goes to WebKit as it is, kept alive until WebKit lets go.
    GBytes* body = response.shared_body
                       ? g_bytes_new_with_free_func(
                             bytes.data(), bytes.size(),
                             [](gpointer keep) { delete static_cast<std::shared_ptr<const Bytes>*>(keep); },
                             new std::shared_ptr<const Bytes>(response.shared_body))
                       : g_bytes_new(bytes.data(), bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));
    webkit_uri_scheme_response_set_status(out, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      // WebKit takes the MIME type through its own setter; the header is still appended with the
      // others.
      if (ascii_lower(name) == "content-type") webkit_uri_scheme_response_set_content_type(out, value.c_str());
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(out, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, out);
    g_object_unref(out);
    g_object_unref(stream);
    g_bytes_unref(body);
    g_object_unref(request);
  });
}

}  // namespace weft::gtk
