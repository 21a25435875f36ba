/*
 * Reads policy text into an ordered list of directives, extends it and writes it back as text.
 * Names are lowered on the way in and on lookup, so each directive exists once, while sources are
 * compared exactly as written, because nonces and hashes are case-sensitive.
 */
#include "bundle/csp.hpp"

#include <algorithm>
#include <cctype>

namespace moravine::bundle {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Splits at whitespace into views of `text`, so the words must not outlive it. Runs of spaces,
// also at the ends, give no empty words.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void add_unique(std::vector<std::string>& sources, std::string_view source) {
  if (std::find(sources.begin(), sources.end(), source) == sources.end())
    sources.emplace_back(source);
}

}  // namespace

Csp Csp::parse(std::string_view text) {
  Csp csp;
  while (!text.empty()) {
    std::size_t end = text.find(';');
    std::vector<std::string_view> words = tokens(text.substr(0, end));
    // Without a ';' the piece above was all that remained, and emptying `text` ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (words.empty()) continue;
    std::string name = lower(words.front());
    if (csp.find(name)) continue;
    Directive& d = csp.directives_.emplace_back(Directive{std::move(name), {}});
    for (std::size_t i = 1; i < words.size(); ++i) add_unique(d.sources, words[i]);
  }
  return csp;
}

std::string Csp::to_string() const {
  std::string out;
  for (const Directive& d : directives_) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const std::string& s : d.sources) {
      out += ' ';
      out += s;
    }
  }
  return out;
}

const Csp::Directive* Csp::find(std::string_view name) const {
  std::string key = lower(name);
  auto it = std::find_if(directives_.begin(), directives_.end(),
                         [&](const Directive& d) { return d.name == key; });
  return it == directives_.end() ? nullptr : &*it;
}

Csp::Directive& Csp::directive(std::string_view name) {
  std::string key = lower(name);
  for (Directive& d : directives_)
    if (d.name == key) return d;
  std::vector<std::string> inherited;
  // Copied before the append below, which may move the directives in memory and leave `fallback`
  // dangling.
  if (const Directive* fallback = find("default-src")) inherited = fallback->sources;
  return directives_.emplace_back(Directive{std::move(key), std::move(inherited)});
}

void Csp::add_source(std::string_view name, std::string_view source) {
  // Adding 'self' to script-src of "default-src 'none'" first creates script-src with the
  // inherited 'none', which is then cleared, giving "default-src 'none'; script-src 'self'".
  // default-src itself is untouched.
  std::vector<std::string>& sources = directive(name).sources;
  // 'none' only means something alone; browsers ignore it next to a source.
  if (sources.size() == 1 && sources.front() == "'none'") sources.clear();
  add_unique(sources, source);
}

}  // namespace moravine::bundle
