/*
 * Wraps numberWithin as a CLI11 validator: an empty result accepts the text, and otherwise the
 * reason becomes CLI11's error.
 */
#include "app/cli/usage.h"

#include <string>

#include "core/numeric.h"

namespace kelvora::cli {

CLI::Validator numberIn(double low, double high, bool whole) {
  return CLI::Validator(
      [=](std::string& text) {
        std::string why;
        return numberWithin(text, low, high, why, whole) ? std::string() : why;
      },
      "");
}

}  // namespace kelvora::cli
