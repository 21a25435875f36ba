#include "weft/deep_link.hpp"

#include <fstream>

#include "weft/text.hpp"
#include <sstream>

namespace weft {

namespace {

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::optional<std::string> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Result<void> write_file(const std::filesystem::path& p, const std::string& text) {
  if (auto old = read_file(p); old && *old == text) return {};
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  auto tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return Err{"cannot write " + tmp.string()};
  }
  std::filesystem::rename(tmp, p, ec);
  if (ec) return Err{"cannot write " + p.string() + ": " + ec.message()};
  return {};
}

// A desktop-entry Exec argument. Quoted (with the quoting rules' escapes, then
// the string-value escape of backslashes) only when it must be: the generic
// xdg-open takes the first word of Exec as it stands and knows no quotes.
std::string exec_quote(const std::string& arg) {
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`=%";
  if (!arg.empty() && arg.find_first_of(reserved) == std::string::npos) return arg;
  std::string q = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q.push_back('\\');
    q.push_back(c);
  }
  q.push_back('"');
  std::string out;
  for (char c : q) {
    if (c == '\\') out += "\\\\";
    else out.push_back(c);
  }
  return out;
}

// Sets `key=value` in the [Default Applications] group, keeping everything else.
std::string with_default(const std::string& list, const std::string& key, const std::string& value) {
  std::istringstream in(list);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string group = "[Default Applications]";
  std::size_t g = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (trim(lines[i]) == group) g = i;
  if (g == lines.size()) {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back(group);
  }
  std::size_t end = g + 1;
  bool set = false;
  for (; end < lines.size() && !(trim(lines[end]).size() > 0 && trim(lines[end])[0] == '['); ++end) {
    auto eq = lines[end].find('=');
    if (eq != std::string::npos && trim(lines[end].substr(0, eq)) == key) {
      lines[end] = key + "=" + value;
      set = true;
    }
  }
  if (!set) lines.insert(lines.begin() + static_cast<long>(end), key + "=" + value);
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

DeepLinkPlugin::DeepLinkPlugin(std::vector<std::string> args) : start_args_(std::move(args)) {}

Result<void> DeepLinkPlugin::initialize(App&, const Json& config) {
  if (config.is_object() && config.contains("desktop") && config["desktop"].is_object()) {
    const Json& d = config["desktop"];
    if (d.contains("schemes") && d["schemes"].is_array())
      for (const auto& s : d["schemes"])
        if (s.is_string()) schemes_.push_back(ascii_lower(s.get<std::string>()));
  }
  auto links = links_in(start_args_);
  std::lock_guard lock(mu_);
  if (!links.empty()) current_ = std::move(links);
  return {};
}

std::vector<std::string> DeepLinkPlugin::links_in(const std::vector<std::string>& args) const {
  std::vector<std::string> out;
  for (const auto& a : args) {
    auto colon = a.find(':');
    if (colon == std::string::npos) continue;
    std::string scheme = ascii_lower(a.substr(0, colon));
    for (const auto& s : schemes_)
      if (scheme == s) {
        out.push_back(a);
        break;
      }
  }
  return out;
}

bool DeepLinkPlugin::on_invoke(App&, const std::string& command, Invoke& call) {
  if (command != "get_current") return false;
  std::lock_guard lock(mu_);
  if (current_) call.responder().resolve(Json(*current_));
  else call.responder().resolve(nullptr);
  return true;
}

void DeepLinkPlugin::handle_args(App& app, const std::vector<std::string>& args) {
  auto links = links_in(args);
  if (links.empty()) return;
  {
    std::lock_guard lock(mu_);
    current_ = links;
  }
  (void)app.emit(kDeepLinkEvent, Json(links));
}

Result<void> register_url_schemes(const PathResolver& paths, const std::string& product_name,
                                  const std::filesystem::path& exec, const std::vector<std::string>& schemes,
                                  const EnvLookup& env) {
  if (schemes.empty()) return {};
  auto home = paths.home_dir();
  std::filesystem::path data, config;
  if (auto v = env("XDG_DATA_HOME"); v && !v->empty() && (*v)[0] == '/') data = *v;
  else if (home) data = home.value() / ".local/share";
  else return std::move(home).take_error();
  if (auto v = env("XDG_CONFIG_HOME"); v && !v->empty() && (*v)[0] == '/') config = *v;
  else if (home) config = home.value() / ".config";
  else return std::move(home).take_error();

  std::string file = paths.identifier() + ".desktop";
  std::string mime;
  for (const auto& s : schemes) mime += "x-scheme-handler/" + s + ";";
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + product_name + "\nExec=" +
                      exec_quote(exec.string()) + " %u\nTerminal=false\nNoDisplay=true\nMimeType=" + mime + "\n";
  if (auto r = write_file(data / "applications" / file, entry); !r) return r;

  auto list_path = config / "mimeapps.list";
  std::string list = read_file(list_path).value_or("");
  for (const auto& s : schemes) list = with_default(list, "x-scheme-handler/" + s, file);
  return write_file(list_path, list);
}

}  // namespace weft
