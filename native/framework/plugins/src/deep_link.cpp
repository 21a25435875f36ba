/*
 * Recognizes links of the app's own URL schemes among program arguments, and registers those
 * schemes with a freedesktop-style desktop. The plugin half needs initialize first, because it
 * fills the scheme list every match is made against; the links found last stay in current_ under
 * mu_, for get_current to answer with and for handle_args to replace and emit. The registration
 * half reads the desktop entries and default lists, lets plan_scheme_registration decide without
 * touching a file, and then carries out that plan.
 */
#include "weft/deep_link.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "weft/text.hpp"

namespace weft {

namespace {

// Also strips a carriage return, so lines of a CRLF file compare equal to plain ones. Text of
// nothing but blanks gives an empty string.
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// An empty file gives an empty string, while one that cannot be opened gives nullopt; write_file
// and defaults_in tell the two apart.
std::optional<std::string> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Result<void> write_file(const std::filesystem::path& p, const std::string& text) {
  // Unchanged text ends here, so registering again at each start does not touch the file.
  if (auto old = read_file(p); old && *old == text) return {};
  std::error_code ec;
  // An error here is not reported on its own: without the folder, opening the temporary file fails
  // and that error is returned.
  std::filesystem::create_directories(p.parent_path(), ec);
  // The temporary file sits beside its target, so the rename stays within one filesystem and a
  // reader finds either the old text or the new, not half of one.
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
  // Two passes because the text is unescaped twice by its reader: a$b becomes "a\$b" here, and the
  // pass below doubles the backslash to give "a\\$b". An empty argument comes out as a pair of
  // quotes, so it is still an argument.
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
  // lines.size() stands for "no such group"; the group is then appended at exactly that end, after
  // a blank line if the text does not already end with one.
  std::size_t g = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (trim(lines[i]) == group) g = i;
  if (g == lines.size()) {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back(group);
  }
  std::size_t end = g + 1;
  bool set = false;
  // Runs to the next group header or the end of the text. With the header at 0, one entry at 1 and
  // another group at 2, end stops at 2, and a new key inserted there is still the last line of its
  // own group.
  for (; end < lines.size() && !(trim(lines[end]).size() > 0 && trim(lines[end])[0] == '['); ++end) {
    auto eq = lines[end].find('=');
    if (eq != std::string::npos && trim(lines[end].substr(0, eq)) == key) {
      // Replaces the whole value, any fallback ids after the first included. The loop goes on, so
      // a key repeated within the group gets the same value everywhere.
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

// The arguments are only stored: which of them are links cannot be told before initialize has read
// the schemes.
DeepLinkPlugin::DeepLinkPlugin(std::vector<std::string> args) : start_args_(std::move(args)) {}

Result<void> DeepLinkPlugin::initialize(App&, const Json& config) {
  if (config.is_object() && config.contains("desktop") && config["desktop"].is_object()) {
    // Schemes come from desktop.schemes in the config. A missing or wrongly typed part is passed
    // over without an error and simply leaves fewer schemes to match.
    const Json& d = config["desktop"];
    if (d.contains("schemes") && d["schemes"].is_array())
      for (const auto& s : d["schemes"])
        if (s.is_string()) schemes_.push_back(ascii_lower(s.get<std::string>()));
  }
  // Must follow the loop above, as links_in finds nothing while schemes_ is empty. Without a link
  // current_ stays unset, which get_current answers with null.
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
        // A scheme configured twice must not add the same argument twice.
        break;
      }
  }
  return out;
}

bool DeepLinkPlugin::on_invoke(App&, const std::string& command, Invoke& call) {
  // False leaves the call unanswered. Reading the links does not clear them, so asking again gives
  // the same ones until handle_args replaces them.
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
    // Stored before the event goes out, so a listener that asks get_current finds the new links.
    // The lock ends with this block, since on_invoke takes the same mutex and the event must not
    // be emitted while it is held.
    std::lock_guard lock(mu_);
    current_ = links;
  }
  (void)app.emit(kDeepLinkEvent, Json(links));
}

// Decides from its arguments alone. If "b.desktop" exists and is the default for x, the plan lists
// x in our entry, leaves the default alone and adds one note; if "b.desktop" is gone, x goes into
// make_default too.
SchemeRegistrationPlan plan_scheme_registration(const std::vector<SchemeHandlers>& schemes, UserEntry entry,
                                                const std::string& entry_id) {
  SchemeRegistrationPlan plan;
  // A file of our name without our mark belongs to someone else: the empty plan neither overwrites
  // nor removes it, and makes it no default.
  if (entry == UserEntry::Foreign) return plan;
  for (const auto& s : schemes) {
    // The installed package's entry is the handler; ours would shadow it.
    if (s.installed) continue;
    // Listed even when another program stays the default, so that the user can choose this one.
    plan.entry_schemes.push_back(s.scheme);
    if (s.default_id.empty()) {
      plan.make_default.push_back(s.scheme);
    } else if (s.default_id == entry_id) {
      // already ours
    } else if (!s.default_exists) {
      plan.make_default.push_back(s.scheme);
      plan.notes.push_back(s.scheme + ": links opened with " + s.default_id + ", which is gone; they open with " +
                           entry_id + " now");
    } else {
      plan.notes.push_back(s.scheme + ": links keep opening with " + s.default_id +
                           ", the default on this machine; choose " + entry_id +
                           " in the desktop's default applications to open them here");
    }
  }
  // Our entry goes once every scheme has an installed handler. A plan never both removes and
  // writes the entry, because writing needs a non-empty entry_schemes.
  plan.remove_entry = entry == UserEntry::Ours && plan.entry_schemes.empty();
  return plan;
}

namespace {

// Marks the entries the self-registration wrote, so that only those are
// rewritten or removed.
constexpr const char* kOwnMark = "X-Weft-Self-Registered=true";

// Pieces are trimmed and empty ones dropped: "a;;b;" gives a and b. Callers may therefore look at
// the first character of a piece unchecked.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep))
    if (auto t = trim(part); !t.empty()) out.push_back(t);
  return out;
}

struct DesktopEntry {
  std::filesystem::path path;
  // A hidden entry counts as deleted, and in the user's folder it also masks a system entry with
  // the same id.
  bool hidden = false;
  bool ours = false;
  std::vector<std::string> mime;
};

// Only the [Desktop Entry] group is looked at, so keys of action groups do not count. A file that
// cannot be read still yields an entry, with no types and not ours.
DesktopEntry read_entry(const std::filesystem::path& p) {
  DesktopEntry e;
  e.path = p;
  std::ifstream in(p);
  std::string group;
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    if (group != "[Desktop Entry]") continue;
    // The whole line must match: written with spaces around the equals sign, the mark would not
    // count and the entry would be Foreign.
    if (line == kOwnMark) e.ours = true;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (key == "Hidden") e.hidden = value == "true";
    else if (key == "MimeType") e.mime = split(value, ';');
  }
  return e;
}

// Desktop file ids of one applications folder: the path below it with "/"
// turned into "-".
std::map<std::string, std::filesystem::path> entries_in(const std::filesystem::path& dir) {
  std::map<std::string, std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(dir, std::filesystem::directory_options::skip_permission_denied,
                                                   ec);
  // A folder that does not exist gives an empty map, and an error in stepping ends the walk with
  // what was found so far.
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".desktop" || !it->is_regular_file(ec)) continue;
    std::string id = std::filesystem::relative(it->path(), dir, ec).string();
    for (char& c : id)
      if (c == '/') c = '-';
    // "a/b.desktop" and "a-b.desktop" share one id; the first one met keeps it.
    out.emplace(id, it->path());
  }
  return out;
}

// The XDG list variable's absolute folders, else the default.
std::vector<std::filesystem::path> dir_list(const EnvLookup& env, const char* var, const char* fallback) {
  std::vector<std::filesystem::path> out;
  // The fallback replaces only an unset or empty variable. One that holds nothing but relative
  // folders gives an empty list.
  auto v = env(var);
  for (const auto& d : split(v && !v->empty() ? *v : fallback, ':'))
    if (d[0] == '/') out.emplace_back(d);
  return out;
}

// The [Default Applications] list of `key` in one mimeapps.list.
std::vector<std::string> defaults_in(const std::filesystem::path& list, const std::string& key) {
  auto text = read_file(list);
  if (!text) return {};
  std::istringstream in(*text);
  bool in_group = false;
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (!line.empty() && line[0] == '[') {
      in_group = line == "[Default Applications]";
      continue;
    }
    auto eq = line.find('=');
    // The first line with the key decides, and its ids come back in order of preference.
    if (in_group && eq != std::string::npos && trim(line.substr(0, eq)) == key) return split(line.substr(eq + 1), ';');
  }
  return {};
}

}  // namespace

Result<SchemeRegistrationPlan> register_url_schemes(const PathResolver& paths, const std::string& product_name,
                                                    const std::filesystem::path& exec,
                                                    const std::vector<std::string>& schemes, const EnvLookup& env) {
  if (schemes.empty()) return SchemeRegistrationPlan{};
  auto home = paths.home_dir();
  std::filesystem::path data, config;
  // The home folder is needed only where a variable gives no absolute path, so its absence is no
  // error when both variables do.
  if (auto v = env("XDG_DATA_HOME"); v && !v->empty() && (*v)[0] == '/') data = *v;
  else if (home) data = home.value() / ".local/share";
  else return std::move(home).take_error();
  if (auto v = env("XDG_CONFIG_HOME"); v && !v->empty() && (*v)[0] == '/') config = *v;
  else if (home) config = home.value() / ".config";
  else return std::move(home).take_error();

  // Entries by id, the first folder winning: the user's, then the system's.
  std::map<std::string, DesktopEntry> user, system;
  for (const auto& [id, p] : entries_in(data / "applications")) user.emplace(id, read_entry(p));
  // A folder whose normalized path equals the user's is skipped: our own entry read as a system
  // one would mark the scheme installed and so get itself removed.
  std::vector<std::filesystem::path> data_dirs;
  for (const auto& d : dir_list(env, "XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"))
    if (d.lexically_normal() != data.lexically_normal()) data_dirs.push_back(d);
  for (const auto& d : data_dirs)
    for (const auto& [id, p] : entries_in(d / "applications")) system.emplace(id, read_entry(p));
  auto exists = [&](const std::string& id) {
    auto u = user.find(id);
    if (u != user.end()) return !u->second.hidden;
    auto s = system.find(id);
    return s != system.end() && !s->second.hidden;
  };

  // The mimeapps.list files in the order they count, desktop-specific first.
  std::vector<std::string> desktops;
  // "ubuntu:GNOME" makes each folder offer ubuntu-mimeapps.list, then gnome-mimeapps.list, then
  // mimeapps.list.
  if (auto v = env("XDG_CURRENT_DESKTOP")) desktops = split(ascii_lower(*v), ':');
  std::vector<std::filesystem::path> lists;
  auto add_lists = [&](const std::filesystem::path& dir) {
    for (const auto& d : desktops) lists.push_back(dir / (d + "-mimeapps.list"));
    lists.push_back(dir / "mimeapps.list");
  };
  add_lists(config);
  for (const auto& d : dir_list(env, "XDG_CONFIG_DIRS", "/etc/xdg")) add_lists(d);
  add_lists(data / "applications");
  for (const auto& d : data_dirs) add_lists(d / "applications");

  std::string file = paths.identifier() + ".desktop";
  std::vector<SchemeHandlers> found;
  for (const auto& scheme : schemes) {
    SchemeHandlers h;
    h.scheme = scheme;
    std::string mime = "x-scheme-handler/" + scheme;
    for (const auto& [id, e] : system)
      if (!e.hidden && std::find(e.mime.begin(), e.mime.end(), mime) != e.mime.end()) h.installed = true;
    for (const auto& list : lists) {
      for (const auto& id : defaults_in(list, mime)) {
        // Remembers the first id named even if it is gone, so the plan can tell a vanished default
        // from none. An existing id found later replaces it: "old.desktop" missing and "b.desktop"
        // present gives "b.desktop".
        if (h.default_id.empty()) h.default_id = id;
        if (exists(id)) {
          h.default_id = id;
          h.default_exists = true;
          break;
        }
      }
      if (h.default_exists) break;
    }
    found.push_back(std::move(h));
  }
  auto own = user.find(file);
  UserEntry entry = own == user.end() ? UserEntry::None : own->second.ours ? UserEntry::Ours : UserEntry::Foreign;
  SchemeRegistrationPlan plan = plan_scheme_registration(found, entry, file);

  auto entry_path = data / "applications" / file;
  if (plan.remove_entry) {
    std::error_code ec;
    std::filesystem::remove(entry_path, ec);
    if (ec) return Err{"cannot remove " + entry_path.string() + ": " + ec.message()};
  }
  // The entry is written before the default list, so a failure here returns before any default
  // names an entry that is not there.
  if (!plan.entry_schemes.empty()) {
    std::string mime;
    for (const auto& s : plan.entry_schemes) mime += "x-scheme-handler/" + s + ";";
    std::string text = "[Desktop Entry]\nType=Application\nName=" + product_name + "\nExec=" +
                       exec_quote(exec.string()) + " %u\nTerminal=false\nNoDisplay=true\nMimeType=" + mime + "\n" +
                       kOwnMark + "\n";
    if (auto r = write_file(entry_path, text); !r) return std::move(r).take_error();
  }
  if (!plan.make_default.empty()) {
    auto list_path = config / "mimeapps.list";
    std::string list = read_file(list_path).value_or("");
    // Each pass works on the result of the last, so all schemes land in one write. A missing file
    // starts as empty text and gains the group.
    for (const auto& s : plan.make_default) list = with_default(list, "x-scheme-handler/" + s, file);
    if (auto r = write_file(list_path, list); !r) return std::move(r).take_error();
  }
  // Reached only when every write succeeded, so the notes do not announce changes that failed.
  for (const auto& n : plan.notes) std::cerr << "deep-link: " << n << std::endl;
  return plan;
}

}  // namespace weft
