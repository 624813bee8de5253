#pragma once
// What the conversion and echo panels keep between commands: the ticked conversion option and
// the rate text, the echo amount, distance and the two echo boxes. The echo runs the conversion
// itself with an option ticked, so both live in the state rather than in the widgets.

#include <cstdint>
#include <optional>
#include <string>

namespace kelvora {

// The six exclusive options of the conversion panel, in the order Apply runs them.
enum class Conversion { Swap, Rate, Channels, Reverse, Invert, Bits };

struct ConversionPanel {
  std::optional<Conversion> ticked;   // at most one box is ticked
  std::string convertRate = "44100";  // ConvertRate, typed or picked
  std::string presentRate = "44100";  // the "Present Rate:" label
};

struct EchoSettings {
  int echoAmp = 0;         // percent
  int echoDist = 0;        // feet
  bool echoCross = false;  // EchoCross, "Echo across channels"
  bool echoBack = false;   // Echoback, "Backwards Echo"
};

}  // namespace kelvora
