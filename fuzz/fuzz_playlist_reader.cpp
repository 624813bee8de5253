// The play list reader on any input: it must return, every entry it gives must be one non-empty
// line (blanks in front only where it was quoted), and writing the entries out must read back
// the same entries.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "playlist/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora::playlist;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto tracks = parseList(text);
  std::size_t bytes = 0;
  for (const std::string& t : tracks) {
    if (t.empty()) std::abort();
    if (t.find_first_of("\r\n") != std::string::npos) std::abort();
    bytes += t.size();
  }
  if (bytes > size) std::abort();
  if (unwritableTrack(tracks)) std::abort();
  if (parseList(formatList(tracks)) != tracks) std::abort();
  return 0;
}
