#pragma once
// Running kelvora-cli and sox from a test: the exit status, standard error, and a file's samples
// as sox decodes them.

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvora::testing {

inline std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  q += s;
  q += '\'';
  return q;
}

// Runs `command` through the shell; its exit status, or -1 when it did not exit.
inline int runShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `cli` with `args`; returns its exit status and leaves standard error in `err`. Standard
// error goes through `errPath`.
inline int runCli(const std::string& cli, const std::vector<std::string>& args,
                  const std::string& errPath, std::string& err) {
  std::string cmd = shellQuoted(cli);
  for (const auto& a : args) {
    cmd += ' ';
    cmd += shellQuoted(a);
  }
  cmd += " >/dev/null 2>";
  cmd += shellQuoted(errPath);
  const int status = runShell(cmd);
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  err = text.str();
  return status;
}

// The 16-bit samples of a file as sox decodes them (interleaved).
inline std::vector<std::int16_t> soxSamples16(const std::string& path) {
  std::vector<std::int16_t> out;
  FILE* p = popen(("sox -D " + shellQuoted(path) + " -t raw -e signed -b 16 -").c_str(), "r");
  if (p == nullptr) return out;
  std::int16_t v;
  while (std::fread(&v, 2, 1, p) == 1) out.push_back(v);
  pclose(p);
  return out;
}

}  // namespace kelvora::testing
