/*
 * Works out the program's folders from environment variables, falling back to the XDG data home,
 * the user's home or the system temp directory; locateFolders puts a resource path beside the
 * executable together with the data folder and tries to create the latter.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <system_error>

namespace kelvora::platform {

namespace {
std::filesystem::path fromEnv(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to the empty string counts as unset.
  return (v != nullptr && *v != '\0') ? std::filesystem::path(v) : std::filesystem::path();
}
}  // namespace

std::filesystem::path xdgDataHome() {
  const std::filesystem::path xdg = fromEnv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
  if (xdg.is_absolute()) return xdg;
  const std::filesystem::path home = fromEnv("HOME");
  return home.empty() ? home : home / ".local" / "share";
}

std::filesystem::path dataFolder() {
  std::filesystem::path data = fromEnv("KELVORA_DATA_DIR");
  if (data.empty()) {
    std::filesystem::path base = xdgDataHome();
    if (base.empty()) base = std::filesystem::temp_directory_path();
    data = base / "kelvora";
  }
  return data;
}

Folders locateFolders(const std::filesystem::path& executable) {
  Folders f;
  f.resources = fromEnv("KELVORA_RESOURCE_DIR");
  if (f.resources.empty()) {
    // For /usr/bin/kelvora this gives /usr/share/kelvora.
    f.resources = executable.parent_path().parent_path() / "share" / "kelvora";
  }
  f.data = dataFolder();
  // The error-code overload keeps create_directories from throwing; a folder that cannot be made
  // is left for the first write to report.
  std::error_code ec;
  std::filesystem::create_directories(f.data, ec);
  return f;
}

}  // namespace kelvora::platform
