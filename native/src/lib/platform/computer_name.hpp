#pragma once
// The computer's name as the student knows it.
#include <string>

namespace moravine {

class ComputerName {
 public:
  virtual ~ComputerName() = default;
  // The name before cleaning; empty when nothing is known.
  virtual std::string raw() = 0;
};

// PRETTY_HOSTNAME of /etc/machine-info (what the desktop's settings show),
// else the host name. Reads files only: no D-Bus call.
class LinuxComputerName final : public ComputerName {
 public:
  explicit LinuxComputerName(std::string machine_info = "/etc/machine-info") : path_(std::move(machine_info)) {}
  std::string raw() override;

 private:
  std::string path_;
};

class FakeComputerName final : public ComputerName {
 public:
  explicit FakeComputerName(std::string name) : name(std::move(name)) {}
  std::string raw() override { return name; }
  std::string name;
};

// The value of PRETTY_HOSTNAME in machine-info text (shell-style quoting), or empty.
std::string pretty_hostname_of(const std::string& machine_info);

// Trimmed, every trailing ".local" removed, control characters dropped, at
// most 60 characters, trimmed again; "Máy tính" when nothing is left.
std::string clean_device_name(const std::string& raw);

}  // namespace moravine
