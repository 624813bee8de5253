#pragma once
// The one audio document the program edits, held entirely in memory.
//
// `samples` holds the raw little-endian PCM bytes end to end: for 16-bit audio one word per
// sample, for 8-bit audio two unsigned bytes per word (low byte first, 128 = silence).
// `lastWord` is the store's upper index and the bound of every whole-document loop; its unit
// depends on the command that set it (bytes after a WAV load or generation, words after an AIF
// load and several conversions). `audioBytes` is the extent of the audio in the store, in bytes
// from word 0, kept by every producer so that consumers cover all of the audio whatever the unit
// of `lastWord`.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sample_store.h"

namespace kelvora {

// A tag of a WAV file's LIST/INFO chunk, its body bytes exactly as the file held them.
struct InfoTag {
  std::string id;    // four characters, e.g. "ICMT"
  std::string body;  // usually the text and its terminating zero
  bool operator==(const InfoTag&) const = default;
};

struct Document {
  static constexpr std::int64_t kBlankUpper = 1'000'000;  // store bound at start-up and erase

  SampleStore samples;
  std::int64_t lastWord = 0;
  std::int64_t audioBytes = 0;

  int bitsPerSample = 16;  // 8 or 16
  int channels = 2;        // 1 mono, 2 stereo
  std::int32_t sampleRate = 44100;

  float lengthSeconds = 1.0f;
  float lengthTicks = 0.0f;
  std::int64_t dataBytes = 0;

  std::string filePath;
  std::string docName = "Untitled";
  std::string fileKind = "wav";
  std::string sourceFile;
  std::string pendingPath;

  std::string tagArtist = "Unknown";
  std::string tagTitle = "Unknown";
  std::string tagAlbum = "Unknown";
  std::string tagGenre = "Unknown";
  std::string tagTrack = "1";
  // The opened file's other INFO tags (comment, copyright, software, date...), in file order; a
  // WAV save writes them back unchanged after the four above, with `tagTrack` in place of ITRK.
  std::vector<InfoTag> otherTags;
  // The opened file's own format when the importer read it ("FLAC 24-bit 96000 Hz"), and whether
  // the store holds less than that file (more bits or channels, or a lossy codec that a save
  // over it would code again); empty and false otherwise.
  std::string sourceFormat;
  bool sourceRicher = false;

  bool modified = false;
  bool closeCancelled = false;
  bool largeFile = false;

  // The first bytes of the last file header read or written (one byte 0..255 per element).
  std::array<std::int16_t, 513> headerBytes{};

  // Words from index 25,000,000 on of a very long document, for its second sound buffer.
  SampleStore overflow;

  Document();

  // Audio extent in whole words (an odd trailing byte still occupies a word).
  std::int64_t audioWords() const { return (audioBytes + 1) / 2; }
  // Bytes of one frame: a sample of each channel.
  int bytesPerFrame() const {
    const int bytes = (bitsPerSample == 8 ? 1 : 2) * channels;
    return bytes > 0 ? bytes : 1;
  }
  // The byte a silent sample is made of: 128 for unsigned 8-bit samples, 0 for 16-bit ones.
  int silenceByte() const { return bitsPerSample == 8 ? 128 : 0; }
  void resetTags();
};

// Empties the samples: a zeroed store 0..1,000,000 with `lastWord` 10 and no audio. Format,
// length, identity, tags and `modified` stay.
void erase(Document& doc);

// The format, extent and length fields of a 16-bit document that a command has just made in the
// store (generated, recorded, mixed). `lastWord` and `dataBytes` are in the unit the command
// gives them.
struct NewDocument {
  int channels = 2;
  std::int32_t sampleRate = 44100;
  std::int64_t lastWord = 0;
  std::int64_t audioBytes = 0;
  std::int64_t dataBytes = 0;
  float lengthSeconds = 0;
};

// Installs them: 16 bits, `lengthTicks` equal to `lengthSeconds`, and no second sound buffer
// (`largeFile` false) until the command fills one. The store, the identity and the displays are
// the caller's.
void installNewDocument(Document& doc, const NewDocument& fields);

// `docName` = the part of `filePath` after its last "/"; nothing changes when `filePath` is empty.
void setDocNameFromPath(Document& doc);

// The folder of `filePath`; empty when the document comes from no file.
std::string documentFolder(const Document& doc);

// "m:ss" of a length in whole seconds (1:05, 0:00, 12:34).
std::string lengthDisplayText(float wholeSeconds);

// "Kelvora  | File:: " + path, the caption after a load or a save.
std::string fileCaption(const std::string& path);
// "Kelvora  | " + name, the caption of a document that no file holds yet (generated, mixed,
// ciphered).
std::string nameCaption(const std::string& name);
// "Kelvora | File::Track" + track + ".cda", the caption of a CD track once it plays (one space
// before the bar, none after the colons).
std::string trackCaption(int track);

}  // namespace kelvora
