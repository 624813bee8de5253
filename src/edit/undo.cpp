/*
 * Keeps one level of undo in a text file holding each store word 0..lastWord as a signed decimal
 * line. takeUndoSnapshot writes the file and records the label, length, audio extent and format
 * beside it. undo reads the file into a separate store, restores those fields and sets the label
 * to kCantUndo, so each snapshot is used at most once. The window calls share undoEnabled,
 * enableUndoChecked and undoRequest: opening clears the request, the button sets it, closing
 * applies the check box, and finishing runs undo on request.
 */
#include "edit/undo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "core/numeric.h"
#include "edit/extent.h"

namespace kelvora::edit {

namespace {

// "00".."99", so a word is written two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  // Entry 2i holds the tens digit of i and entry 2i + 1 its ones digit, so 7 gives "07" and 42
  // gives "42".
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// u must be below 100; two characters are copied with no terminator.
char* putPair(char* p, unsigned u) {
  std::memcpy(p, &kDigitPairs[2 * u], 2);
  return p + 2;
}

// Negating through int keeps -32768 representable, since u becomes 32768. For -12345 the sign goes
// first, then 1, then the pairs 23 and 45, then CR LF.
char* putWord(char* p, std::int16_t word) {
  unsigned u = static_cast<unsigned>(word < 0 ? -static_cast<int>(word) : word);
  if (word < 0) *p++ = '-';
  if (u < 10) {
    *p++ = static_cast<char>('0' + u);
  } else if (u < 100) {
    p = putPair(p, u);
  } else if (u < 1000) {
    *p++ = static_cast<char>('0' + u / 100);
    p = putPair(p, u % 100);
  } else if (u < 10000) {
    p = putPair(p, u / 100);
    p = putPair(p, u % 100);
  } else {
    *p++ = static_cast<char>('0' + u / 10000);
    u %= 10000;
    p = putPair(p, u / 100);
    p = putPair(p, u % 100);
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// Words per write: 16 MB of text at most, so a long document is written in a few large writes
// without a second copy of its size in memory.
constexpr std::size_t kWordsPerWrite = (std::size_t{16} << 20) / kMaxUndoLine;

// The snapshot's file, complete or not at all. Empty on success, else why it failed.
std::string writeSnapshot(const SampleStore& store, std::int64_t lastWord,
                          const std::string& path) {
  if (path.empty()) return "there is no folder to keep the undo data in";
  if (lastWord < 0 || static_cast<std::size_t>(lastWord) >= store.size())
    return "the document's length does not match its store";
  // Written in place: the pages of the previous snapshot are reused rather than freed and
  // allocated again. A write that fails leaves a file no label refers to (the caller sets
  // "Can't Undo"), and Undo checks the count of words it reads.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::string("cannot create the undo file: ") + std::strerror(errno);
  // Closes the descriptor on every early return; the success path closes it itself and clears fd.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  const auto fail = [](const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
  };
  const auto words = static_cast<std::size_t>(lastWord) + 1;
  // One batch of at most kWordsPerWrite lines, each within kMaxUndoLine bytes, reused for every
  // batch.
  std::vector<char> text(std::min(words, kWordsPerWrite) * kMaxUndoLine);
  off_t size = 0;
  for (std::size_t first = 0; first < words; first += kWordsPerWrite) {
    const std::size_t n = std::min(kWordsPerWrite, words - first);
    const std::size_t bytes = formatUndoText(store.data() + first, n, text.data());
    // A short write continues where it stopped and EINTR retries; a zero-byte write is reported as
    // ENOSPC so the message has a reason.
    for (std::size_t done = 0; done < bytes;) {
      const ssize_t w = ::write(fd, text.data() + done, bytes - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return fail("cannot write the undo file");
      }
      done += static_cast<std::size_t>(w);
    }
    size += static_cast<off_t>(bytes);
  }
  // The file is opened without truncation, so a longer previous snapshot leaves bytes past the new
  // text; this cuts them off.
  if (::ftruncate(fd, size) != 0) return fail("cannot write the undo file");
  const int rc = ::close(fd);
  closer.fd = -1;
  if (rc != 0) return fail("cannot write the undo file");
  return {};
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the undo file into `store` (dimensioned 0..lastWord beforehand). Empty on success.
std::string readSnapshot(const std::string& path, SampleStore& store) {
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("the undo data cannot be read: ") + std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  const std::size_t want = store.size();
  std::size_t got = 0;
  std::vector<char> chunk(std::size_t{16} << 20);
  std::size_t carried = 0;  // an unfinished number from the previous read
  bool atEnd = false;
  while (got < want && !atEnd) {
    const ssize_t r = ::read(fd, chunk.data() + carried, chunk.size() - carried);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::string("the undo data cannot be read: ") + std::strerror(errno);
    atEnd = r == 0;
    std::size_t size = carried + static_cast<std::size_t>(r);
    // Parse up to the last separator; what follows may continue in the next read.
    std::size_t complete = size;
    if (!atEnd) {
      while (complete > 0 && !isBlank(chunk[complete - 1])) --complete;
      // A full chunk with no separator would be one token of 16 MB, which no word can be.
      if (complete == 0 && size == chunk.size()) return "the undo data is damaged";
    }
    const ParsedWords parsed =
        parseUndoText(chunk.data(), complete, store.data() + got, want - got);
    got += parsed.count;
    if (parsed.damaged) return "the undo data is damaged";
    // The unparsed tail moves to the front and is parsed with the next read; on the last read it
    // is empty.
    carried = size - complete;
    std::memmove(chunk.data(), chunk.data() + complete, carried);
  }
  // A file with fewer numbers than the store's size fails; numbers beyond it are never read.
  if (got < want) return "the undo data is incomplete";
  return {};
}

}  // namespace

std::filesystem::path undoFilePath(const std::filesystem::path& dataFolder) {
  return dataFolder / kUndoFileName;
}

std::size_t formatUndoText(const std::int16_t* words, std::size_t count, char* out) {
  char* p = out;
  for (std::size_t i = 0; i < count; ++i) p = putWord(p, words[i]);
  return static_cast<std::size_t>(p - out);
}

// Reads up to count numbers, each with an optional sign and one to five digits, ending at a blank
// or at size. A sixth digit, no digit, another character after the digits or a value outside
// -32768..32767 marks the text damaged, as "40000" or "12a" do; count keeps the words stored
// before that.
ParsedWords parseUndoText(const char* text, std::size_t size, std::int16_t* words,
                          std::size_t count) {
  ParsedWords parsed;
  std::size_t i = 0;
  while (parsed.count < count) {
    while (i < size && isBlank(text[i])) ++i;
    if (i == size) break;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    std::int32_t value = 0;
    std::size_t digits = 0;
    while (i < size && text[i] >= '0' && text[i] <= '9' && digits < 6) {
      value = value * 10 + (text[i++] - '0');
      ++digits;
    }
    if (negative) value = -value;
    if (digits == 0 || digits == 6 || (i < size && !isBlank(text[i])) || value < -32768 ||
        value > 32767) {
      parsed.damaged = true;
      break;
    }
    words[parsed.count++] = static_cast<std::int16_t>(value);
  }
  return parsed;
}

// With undo switched off nothing is written and the previous label stays. A failure is shown only
// on the first of a run of failures.
void takeUndoSnapshot(AppState& state, platform::Services& services, const char* label) {
  UndoState& undo = state.undo;
  if (!undo.undoEnabled) return;
  const std::string error = writeSnapshot(state.doc.samples, state.doc.lastWord, undo.undoFile);
  if (!error.empty()) {
    // Whatever the file now holds, it does not lead back to the document before this action.
    undo.undoLabel = kCantUndo;
    undo.undoTooltip = kCantUndo;
    if (!undo.failureReported) services.prompts.message(kUndoUnavailable + error);
    undo.failureReported = true;
    return;
  }
  undo.failureReported = false;
  undo.undoLabel = label;
  // The length is kept as lastWord, the upper index the restore dimensions its store to.
  undo.undoLength = state.doc.lastWord;
  undo.undoAudioBytes = state.doc.audioBytes;
  undo.undoBitsPerSample = state.doc.bitsPerSample;
  undo.undoChannels = state.doc.channels;
  undo.undoSampleRate = state.doc.sampleRate;
  undo.undoTooltip = label;
}

UndoResult undo(AppState& state, platform::Services& services) {
  UndoState& undo = state.undo;
  // A snapshot already used, or one whose write failed, leaves the document as it is.
  if (toLower(undo.undoLabel) == toLower(kCantUndo)) return UndoResult::NothingToDo;
  const WaitPanelGuard frame = platform::beginDocumentCommand(state, services);

  // The file is read into a separate store, so a read or allocation failure leaves the document
  // unchanged.
  SampleStore restored;
  std::string error;
  try {
    restored.dimension(undo.undoLength);
    error = readSnapshot(undo.undoFile, restored);
  } catch (const std::bad_alloc&) {
    error = "there is not enough memory";
  }
  if (!error.empty()) {
    services.prompts.message("Nothing was undone: " + error + ".");
    return UndoResult::Failed;
  }
  Document& doc = state.doc;
  doc.samples = std::move(restored);
  doc.lastWord = undo.undoLength;
  // The audio extent cannot exceed the restored store's bytes, two per word.
  doc.audioBytes = std::min<std::int64_t>(undo.undoAudioBytes, 2 * (doc.lastWord + 1));
  // The samples are read as the format they were written in; a conversion changed it since.
  const bool formatChanged = doc.bitsPerSample != undo.undoBitsPerSample ||
                             doc.channels != undo.undoChannels ||
                             doc.sampleRate != undo.undoSampleRate;
  doc.bitsPerSample = undo.undoBitsPerSample;
  doc.channels = undo.undoChannels;
  doc.sampleRate = undo.undoSampleRate;
  lengthFromExtent(state);
  if (formatChanged) showFormat(state);
  // One level only: a second undo finds kCantUndo and does nothing until the next snapshot.
  undo.undoLabel = kCantUndo;
  undo.undoTooltip = kCantUndo;
  return UndoResult::Restored;
}

std::string openUndoWindow(AppState& state) {
  UndoState& undo = state.undo;
  undo.enableUndoChecked = undo.undoEnabled;
  undo.undoRequest.clear();
  return undo.undoEnabled ? undo.undoLabel : kCantUndo;
}

void pressUndoButton(AppState& state) {
  state.undo.undoRequest = "undo";
}

void closeUndoWindow(AppState& state) {
  state.undo.undoEnabled = state.undo.enableUndoChecked;
}

UndoResult finishUndoWindow(AppState& state, platform::Services& services) {
  // Runs undo only when the button was pressed since the window opened, because opening clears the
  // request.
  if (toLower(state.undo.undoRequest) != "undo") return UndoResult::NothingToDo;
  return undo(state, services);
}

}  // namespace kelvora::edit
