#pragma once
// The HTTP/1.x text of the local asset server: reading a request head out of
// the bytes received so far, and writing an answer's head. No sockets here.

#include <cstddef>
#include <string>
#include <string_view>

#include "weft/invoke.hpp"

namespace weft::http {

struct Request {
  std::string method;
  std::string target;  // origin form ("/a/b?c"), whatever form was sent
  std::string path;    // the target's path, percent-decoded; "/" when empty
  Headers headers;     // names in lower case; of repeated names the last
  bool keep_alive = true;
  bool has_body = false;      // a body we do not read: the connection ends after the answer
  std::size_t head_size = 0;  // bytes of the head, the blank line included
};

enum class Parse { Incomplete, Complete, Bad, TooLarge };

struct Parsed {
  Parse status = Parse::Incomplete;
  Request request;  // only when Complete
};

// Reads the first request head of `bytes`. A head longer than `max_head`
// bytes, or with more than `max_fields` fields, is TooLarge even while
// incomplete, so a client cannot grow it without end.
Parsed parse_request(std::string_view bytes, std::size_t max_head, std::size_t max_fields = 100);

// %XX decoded; a malformed escape stays as it is.
std::string percent_decode(std::string_view s);

// Status line and fields of an answer with a body of `body_size` bytes. The
// framing fields are ours: the handler's Content-Length, Connection and
// Transfer-Encoding are dropped, and so is any field that would break a line.
std::string response_head(int status, const Headers& fields, std::size_t body_size, bool keep_alive);

std::string_view reason_phrase(int status);

}  // namespace weft::http
