#pragma once
// Where the undo history keeps its records, and the records themselves.
//
// Each running editor (and each run of the batch tool) keeps its records in a folder of its own
// under the data folder's "undo" folder, and holds a lock on that folder while it runs. Start-up
// removes the folders whose lock is free: what runs that ended without tidying up left behind.
//
// A record is one binary file: a header, then words of the store. Applying it to the document
// replaces `replaced` words from `at` on with its words and gives the document the shape it
// records; the words it takes out are written, before they go, as the record that applies it
// again. A record is written under a temporary name and takes its own name only once complete.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/document.h"

namespace kelvora::document {

// The fields a record gives back with its words.
struct DocumentShape {
  std::int64_t storeWords = 0;
  std::int64_t lastWord = 0;
  std::int64_t audioBytes = 0;
  std::int64_t dataBytes = 0;
  std::int32_t bitsPerSample = 16;
  std::int32_t channels = 2;
  std::int32_t sampleRate = 44100;
  float lengthSeconds = 0;
  float lengthTicks = 0;
  std::int32_t reserved = 0;  // no padding: a record's header is checked byte for byte
};

// Copies the fields a shape and a document share, either way.
template <class From, class To>
void copyShapeFields(const From& from, To& to) {
  to.lastWord = from.lastWord;
  to.audioBytes = from.audioBytes;
  to.dataBytes = from.dataBytes;
  to.bitsPerSample = from.bitsPerSample;
  to.channels = from.channels;
  to.sampleRate = from.sampleRate;
  to.lengthSeconds = from.lengthSeconds;
  to.lengthTicks = from.lengthTicks;
}

DocumentShape shapeOf(const Document& doc);
// Same store size, words, extent and format: a record made for one fits the other.
bool sameLayout(const DocumentShape& a, const DocumentShape& b);

struct RecordHeader {
  std::uint64_t at = 0;
  std::uint64_t words = 0;     // the record's own words
  std::uint64_t replaced = 0;  // words of the document they replace
  std::uint64_t wordsSum = 0;
  // The checksum of the words they replace as the document held them when the record was made:
  // a region record applies only to the document it was made from.
  std::uint64_t replacedSum = 0;
  std::uint32_t whole = 0;  // the words are the whole store, whatever the document holds now
  std::uint32_t reserved = 0;
  DocumentShape restores;  // the shape the document takes
  DocumentShape expects;   // the shape it has before
};

// A fast checksum of words; any one word changed changes it.
std::uint64_t wordsChecksum(const std::int16_t* words, std::size_t count);

// Writes one record: its words, then its header. Destroyed unfinished, it leaves nothing.
class RecordWriter {
 public:
  RecordWriter(const std::string& folder, const std::string& name);
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // The record's words, in one piece.
  bool writeWords(const std::int16_t* words, std::size_t count);
  // Writes the header (its word count and checksum filled in here) and gives the file its name.
  bool finish(RecordHeader header);
  // Why writing failed; empty while it has not.
  const std::string& error() const { return error_; }
  // The file's size once finished.
  std::uint64_t bytes() const { return bytes_; }

 private:
  bool fail(const char* what);

  std::string temp_;
  std::string path_;
  int fd_ = -1;
  std::uint64_t words_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t sum_ = 0;
  std::string error_;
};

// Reads one record: open checks the file and reads its header, read its words.
class RecordReader {
 public:
  explicit RecordReader(const std::string& path);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Empty when the header was read, else why not.
  const std::string& error() const { return error_; }
  const RecordHeader& header() const { return header_; }
  // Reads the header's `words` words into `out` and checks them; empty on success.
  std::string read(std::int16_t* out);

 private:
  int fd_ = -1;
  RecordHeader header_;
  std::string error_;
};

// This run's record folder, locked while the object lives and removed with it.
class UndoFolder {
 public:
  // Removes the folders of runs that ended, then makes this run's under `dataFolder`/undo.
  explicit UndoFolder(const std::filesystem::path& dataFolder);
  ~UndoFolder();
  UndoFolder(const UndoFolder&) = delete;
  UndoFolder& operator=(const UndoFolder&) = delete;

  // Empty when the folder could not be made (error() says why).
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  int lockFd_ = -1;
  std::string path_;
  std::string error_;
};

// Removes the record folders under `dataFolder`/undo whose lock no running program holds.
void removeEndedUndoFolders(const std::filesystem::path& dataFolder);

// The default size limit of the history kept in `folder`: 2 GB or a tenth of the free space
// there, whichever is smaller.
std::uint64_t defaultUndoLimit(const std::string& folder);

}  // namespace kelvora::document
