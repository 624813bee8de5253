#include "core/document.h"

#include <cmath>

namespace kelvora {

Document::Document() {
  samples.dimension(kBlankUpper);
}

void Document::resetTags() {
  // Moved in from new strings: GCC 12 at -O3 takes an assignment from a literal or another string
  // for an overlapping copy (-Wrestrict) when it inlines the replace.
  for (std::string* tag : {&tagArtist, &tagTitle, &tagAlbum, &tagGenre})
    *tag = std::string("Unknown");
  tagTrack = std::string("1");
  otherTags.clear();
}

void erase(Document& doc) {
  doc.samples.dimension(Document::kBlankUpper);
  doc.lastWord = 10;
  doc.audioBytes = 0;
}

void installNewDocument(Document& doc, const NewDocument& fields) {
  doc.bitsPerSample = 16;
  doc.channels = fields.channels;
  doc.sampleRate = fields.sampleRate;
  doc.lastWord = fields.lastWord;
  doc.audioBytes = fields.audioBytes;
  doc.dataBytes = fields.dataBytes;
  doc.lengthSeconds = fields.lengthSeconds;
  doc.lengthTicks = fields.lengthSeconds;
  doc.largeFile = false;
  doc.sourceFormat.clear();
  doc.sourceRicher = false;
}

void setDocNameFromPath(Document& doc) {
  if (doc.filePath.empty()) return;
  // The search starts at the next-to-last character, so a trailing separator stays in the name.
  const std::size_t from = doc.filePath.size() >= 2 ? doc.filePath.size() - 2 : 0;
  const std::size_t slash = doc.filePath.rfind('/', from);
  doc.docName = slash == std::string::npos ? doc.filePath : doc.filePath.substr(slash + 1);
}

std::string documentFolder(const Document& doc) {
  const std::size_t slash = doc.filePath.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : doc.filePath.substr(0, slash);
}

std::string lengthDisplayText(float wholeSeconds) {
  const auto total = static_cast<long long>(std::floor(wholeSeconds));
  const long long minutes = static_cast<long long>(std::floor(static_cast<double>(total) / 60.0));
  const long long seconds = total - minutes * 60;
  return std::to_string(minutes) + ":" + (seconds <= 9 ? "0" : "") + std::to_string(seconds);
}

std::string fileCaption(const std::string& path) {
  return "Kelvora  | File:: " + path;
}

std::string nameCaption(const std::string& name) {
  return "Kelvora  | " + name;
}

std::string trackCaption(int track) {
  return "Kelvora | File::Track" + std::to_string(track) + ".cda";
}

}  // namespace kelvora
