// The help window's RTF reader on any input: it must return, and what it returns must keep its
// bounds (font sizes, colour components, table rows with cells).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora::shell;
  const RtfDocument doc = parseRtf(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const RtfColor& c : doc.colors)
    if (c.red < 0 || c.red > 255 || c.green < 0 || c.green > 255 || c.blue < 0 || c.blue > 255)
      std::abort();
  std::size_t text = 0;
  for (const RtfBlock& b : doc.blocks) {
    for (const RtfRuns& cell : b.cells)
      for (const RtfRun& r : cell) text += r.text.size();
    for (const RtfRun& r : b.runs) {
      if (r.format.halfPoints < 2 || r.format.halfPoints > 400 || r.format.color < 0) std::abort();
      if (r.text.empty()) std::abort();
      text += r.text.size();
    }
  }
  // Every character out comes from at least one byte in, or from a line break or tab word; a
  // Unicode escape gives at most four bytes for its three or more.
  if (text > 4 * size + 4) std::abort();
  (void)plainText(doc);
  return 0;
}
