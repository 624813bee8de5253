#include "fileio/properties.h"

#include <sys/stat.h>

#include <ctime>

#include "core/numeric.h"

namespace kelvora::fileio {

std::string fileDateText(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return "Unknown";
  std::tm local{};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return "Unknown";
  char buf[128];
  return std::strftime(buf, sizeof buf, "%x %X", &local) > 0 ? buf : "Unknown";
}

namespace {
// A number with the leading space that stands where a minus sign would.
std::string withSign(long long n) {
  return n < 0 ? std::to_string(n) : leadingSpace(std::to_string(n));
}
}  // namespace

PropertyRows propertyRows(const Document& doc) {
  return {
      {"Filename:", doc.filePath},
      {"Size (bytes):", withSign(doc.dataBytes)},
      {"Artist:", doc.tagArtist},
      {"Title:", doc.tagTitle},
      {"Album:", doc.tagAlbum},
      {"Genre:", doc.tagGenre},
      {"Sample Rate:", withSign(doc.sampleRate)},
      {"Bits:", withSign(doc.bitsPerSample)},
      {"Date Modified:", fileDateText(doc.sourceFile)},
      {"Track:", doc.tagTrack},
  };
}

std::string describeDocument(const AppState& state) {
  std::string out = "Format: " + state.texts.bitRate + " " + state.texts.channels + " " +
                    std::to_string(state.doc.sampleRate) + " Hz\nLength: " + state.texts.total +
                    "\n";
  for (const auto& [caption, text] : propertyRows(state.doc))
    out += caption + (text.starts_with(' ') ? "" : " ") + text + "\n";
  return out;
}

}  // namespace kelvora::fileio
