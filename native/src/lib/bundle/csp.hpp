#pragma once
// A Content-Security-Policy as an ordered list of directives, so a policy
// read from text comes out again in the order it was written.

#include <string>
#include <string_view>
#include <vector>

namespace moravine::bundle {

class Csp {
 public:
  struct Directive {
    std::string name;                  // lower case
    std::vector<std::string> sources;  // in order, each once
  };

  // "name src src; name src". Names are case-insensitive and kept in lower
  // case; a repeated directive is dropped, as browsers ignore it.
  static Csp parse(std::string_view text);

  std::string to_string() const;

  const Directive* find(std::string_view name) const;
  const std::vector<Directive>& directives() const { return directives_; }

  // Appends a source to the directive; nothing when it is already there. A
  // lone 'none' gives way to the new source. A directive that does not exist yet is appended to the policy, starting
  // with the sources of default-src: that is what governed it until now.
  void add_source(std::string_view directive, std::string_view source);

 private:
  Directive& directive(std::string_view name);

  std::vector<Directive> directives_;
};

}  // namespace moravine::bundle
