#pragma once
// Variables set in this process for the web engine's helper processes,
// which inherit this process's environment when the engine starts them.
// Every other program this process starts gets the value the variable had
// when the override was made (or no variable), through outside_environment.

#include <string>
#include <vector>

namespace weft {

// Sets `name` in this process. Call on the main thread before the engine
// starts its processes; a second override of one name keeps the first
// original.
void set_for_engine_processes(const std::string& name, const std::string& value);

// This process's environment ("NAME=value" entries) with every overridden
// variable back as it was.
std::vector<std::string> outside_environment();

// outside_environment as exec's NUL-ended array; the strings live in `keep`.
std::vector<char*> outside_envp(std::vector<std::string>& keep);

}  // namespace weft
