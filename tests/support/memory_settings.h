/*
 * Settings held in memory, with each value keyed by its app, section and key together. get falls
 * back when a key is absent, and save overwrites. has and remove let a test check or clear one
 * value.
 */
#pragma once
// Test double for Settings: values held in memory, so a test starts from none and leaves none
// behind.

#include <map>
#include <string>
#include <tuple>

#include "platform/settings.h"

namespace kelvora::platform {

class MemorySettings final : public Settings {
 public:
  std::string get(const std::string& app, const std::string& section, const std::string& key,
                  const std::string& fallback) override {
    // All three parts must match; the same key under another section is a different entry.
    const auto it = values_.find({app, section, key});
    return it == values_.end() ? fallback : it->second;
  }
  void save(const std::string& app, const std::string& section, const std::string& key,
            const std::string& value) override {
    values_[{app, section, key}] = value;
  }

  bool has(const std::string& app, const std::string& section, const std::string& key) const {
    return values_.count({app, section, key}) != 0;
  }
  void remove(const std::string& app, const std::string& section, const std::string& key) {
    values_.erase({app, section, key});
  }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
};

}  // namespace kelvora::platform
