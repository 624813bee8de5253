#pragma once
// The two things the program leaves with the desktop for later runs: a few text values in the
// per-user settings store, and the association of playlist files with this program.

#include <string>

namespace kelvora::platform {

class Settings {
 public:
  virtual ~Settings() = default;

  // The value stored under application, section and key; `fallback` when there is none.
  virtual std::string get(const std::string& app, const std::string& section,
                          const std::string& key, const std::string& fallback) = 0;
  virtual void save(const std::string& app, const std::string& section, const std::string& key,
                    const std::string& value) = 0;
};

// Makes ".plf" playlists open with this program. Nothing is reported back: the program runs the
// same whether or not the desktop took the association.
class FileAssociation {
 public:
  virtual ~FileAssociation() = default;
  virtual void writePlaylistAssociation() = 0;
};

}  // namespace kelvora::platform
