/*
 * Builds the Properties window's texts from the Document and carries the user's tag edits back
 * into it. propertyRows gives the caption and text pairs that describeDocument prints.
 * fillProperties refreshes a PropertiesForm that persists between showings, enabling Apply only
 * when a tag box's text changes. editTag and applyProperties take edits from the boxes to the
 * document. Dates come from the file's stat modification time, formatted for the locale.
 */
#include "fileio/properties.h"

#include <sys/stat.h>

#include <ctime>

#include "core/numeric.h"

namespace kelvora::fileio {

std::optional<std::time_t> fileModifiedTime(const std::string& path) {
  struct stat st {};
  // An empty path returns nothing without calling stat.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

std::string defaultDateText(std::time_t when) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return "Unknown";
  char buf[128];
  // A failed localtime_r, or a strftime result that does not fit the buffer, both give "Unknown";
  // %x %X is the locale's date and time.
  return std::strftime(buf, sizeof buf, "%x %X", &local) > 0 ? buf : "Unknown";
}

std::string fileDateText(const std::string& path) {
  const auto when = fileModifiedTime(path);
  return when ? defaultDateText(*when) : "Unknown";
}

namespace {
// A number with the leading space that stands where a minus sign would.
std::string withSign(long long n) {
  return n < 0 ? std::to_string(n) : leadingSpace(std::to_string(n));
}
}  // namespace

PropertyRows propertyRows(const Document& doc) {
  // The date comes from sourceFile, not filePath.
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

namespace {
void fillBox(PropertiesForm& form, std::string& box, const std::string& text) {
  // Compared before assigning, so only a tag box whose text really changes enables Apply.
  if (box != text) form.applyEnabled = true;
  box = text;
}
}  // namespace

void fillProperties(PropertiesForm& form, const Document& doc, const DateFormatter& formatDate) {
  form.fileName = doc.filePath;
  fillBox(form, form.album, doc.tagAlbum);
  fillBox(form, form.artist, doc.tagArtist);
  // An imported file shows its own format, which the store's 16 bits do not tell.
  form.bits = doc.sourceFormat.empty() ? withSign(doc.bitsPerSample) : doc.sourceFormat;
  form.sampleRate = withSign(doc.sampleRate);
  form.size = withSign(doc.dataBytes);
  fillBox(form, form.title, doc.tagTitle);
  fillBox(form, form.genre, doc.tagGenre);
  // The date is overwritten only when stat succeeds, and track is set without enabling Apply.
  if (const auto when = fileModifiedTime(doc.sourceFile)) form.dateModified = formatDate(*when);
  form.track = doc.tagTrack;
}

void editTag(PropertiesForm& form, TagBox box, const std::string& text) {
  // The array order must match TagBox's enumerators (Artist, Title, Album, Genre) for the cast to
  // index the right box; Apply is enabled even for an unchanged text.
  std::string* const boxes[] = {&form.artist, &form.title, &form.album, &form.genre};
  *boxes[static_cast<int>(box)] = text;
  form.applyEnabled = true;
}

void applyProperties(const PropertiesForm& form, Document& doc) {
  // Only these four tags are written back; track is left as it is.
  doc.tagAlbum = form.album;
  doc.tagArtist = form.artist;
  doc.tagGenre = form.genre;
  doc.tagTitle = form.title;
  doc.modified = true;
}

std::string describeDocument(const AppState& state) {
  std::string out = "Format: " + state.texts.bitRate + " " + state.texts.channels + " " +
                    std::to_string(state.doc.sampleRate) + " Hz\nLength: " + state.texts.total +
                    "\n";
  if (!state.doc.sourceFormat.empty()) out += "File format: " + state.doc.sourceFormat + "\n";
  for (const auto& [caption, text] : propertyRows(state.doc))
    out += caption + (text.starts_with(' ') ? "" : " ") + text + "\n";
  return out;
}

}  // namespace kelvora::fileio
