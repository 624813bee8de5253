#pragma once
// Running the other audio tools (sox, ffmpeg, ffprobe) from a test: a shell command whose
// failure carries the command and its standard error, and their "key=value" output read back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/test_files.h"

namespace kelvora::testing {

inline std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command with its standard output in `stdoutFile`; a failure carries the command
// and what it wrote to standard error, so a missing or misbehaving tool is plain in the log.
inline ::testing::AssertionResult run(const ScratchDir& dir, const std::string& command,
                                      const std::filesystem::path& stdoutFile = "/dev/null") {
  const auto errFile = dir.path("stderr.log");
  const std::string line = "( " + command + " ) >" + shellQuoted(stdoutFile.string()) + " 2>" +
                           shellQuoted(errFile.string());
  const int status = std::system(line.c_str());
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "`" << command << "` failed (status " << status << "): " << readText(errFile);
}

// "key=value" lines as a map; later keys win.
inline std::map<std::string, std::string> keyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

}  // namespace kelvora::testing
