#pragma once
// Running kelvora-cli and sox from a test: the exit status, standard error, and a file's audio
// as sox decodes it.

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A file's audio as sox decodes it to raw bytes: in its own encoding, or in the one `encoding`
// names ("-e signed -b 16").
inline std::vector<std::uint8_t> soxRaw(const std::string& path, const std::string& encoding = "") {
  std::vector<std::uint8_t> out;
  FILE* p = popen(("sox -D " + shellQuoted(path) + " -t raw " + encoding + " -").c_str(), "r");
  if (p == nullptr) return out;
  char buf[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

// The samples as sox decodes them (interleaved): signed 16-bit values, or unsigned 8-bit ones.
inline std::vector<int> soxSamples(const std::string& path, int bits = 16) {
  const std::vector<std::uint8_t> raw =
      soxRaw(path, bits == 8 ? "-e unsigned -b 8" : "-e signed -b 16");
  if (bits == 8) return {raw.begin(), raw.end()};
  std::vector<int> out;
  out.reserve(raw.size() / 2);
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    std::int16_t v;
    std::memcpy(&v, &raw[i], 2);
    out.push_back(v);
  }
  return out;
}

}  // namespace kelvora::testing
