#pragma once
// Settings in QSettings' per-user store: application "Kelvora" keeps its values in
// $XDG_CONFIG_HOME/Kelvora/Kelvora.conf (~/.config when unset), one INI group per section.

#include "platform/settings.h"

namespace kelvora::platform {

class QtSettings final : public Settings {
 public:
  std::string get(const std::string& app, const std::string& section, const std::string& key,
                  const std::string& fallback) override;
  void save(const std::string& app, const std::string& section, const std::string& key,
            const std::string& value) override;
};

}  // namespace kelvora::platform
