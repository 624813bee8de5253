#include "document/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/extent.h"
#include "platform/processes.h"

namespace kelvora::document {

namespace {

// "00".."99", so a word is written two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

char* putPair(char* p, unsigned u) {
  std::memcpy(p, &kDigitPairs[2 * u], 2);
  return p + 2;
}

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

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The snapshot's file, complete or not at all. Empty on success, else why it failed.
//
// The file holds a copy of the audio and is read back into the document, so it is made anew as
// this user's own regular file, readable by no one else: whatever had its name (a file of an
// earlier snapshot, or a link or FIFO put there) is removed first, and the file is created only
// if the name is still free, never through a link.
std::string writeSnapshot(const SampleStore& store, std::int64_t lastWord,
                          const std::string& path) {
  if (path.empty()) return "there is no folder to keep the undo data in";
  if (lastWord < 0 || static_cast<std::size_t>(lastWord) >= store.size())
    return "the document's length does not match its store";
  const auto fail = [](const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
  };
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail("cannot replace the undo file");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create the undo file");
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail("cannot create the undo file");
  if (!S_ISREG(st.st_mode)) return "the undo file is not a regular file";

  const auto words = static_cast<std::size_t>(lastWord) + 1;
  std::vector<char> text(std::max(std::min(words, kWordsPerWrite) * kMaxUndoLine, kMaxUndoHeader));
  const auto put = [&](std::size_t bytes) {
    for (std::size_t done = 0; done < bytes;) {
      const ssize_t w = ::write(fd, text.data() + done, bytes - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += static_cast<std::size_t>(w);
    }
    return true;
  };
  if (!put(formatUndoHeader(words, undoChecksum(kUndoChecksumStart, store.data(), words),
                            text.data())))
    return fail("cannot write the undo file");
  for (std::size_t first = 0; first < words; first += kWordsPerWrite) {
    const std::size_t n = std::min(kWordsPerWrite, words - first);
    if (!put(formatUndoText(store.data() + first, n, text.data())))
      return fail("cannot write the undo file");
  }
  const int rc = ::close(fd);
  closer.fd = -1;
  if (rc != 0) return fail("cannot write the undo file");
  return {};
}

constexpr const char* kBatchUndoPrefix = "tempdata-cli-";
constexpr const char* kBatchUndoSuffix = ".txt";

// The process whose batch undo file `name` is, or 0 when it is not one.
pid_t batchUndoOwner(const std::string& name) {
  const std::size_t prefix = std::strlen(kBatchUndoPrefix);
  const std::size_t suffix = std::strlen(kBatchUndoSuffix);
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kBatchUndoPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kBatchUndoSuffix) != 0)
    return 0;
  pid_t pid = 0;
  const char* first = name.data() + prefix;
  const char* last = name.data() + name.size() - suffix;
  const auto [end, ec] = std::from_chars(first, last, pid);
  return ec == std::errc() && end == last && pid > 0 ? pid : 0;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Opens the undo file for reading: this user's own regular file, not a link (nor a FIFO, which
// would block the open). -1 with `error` set otherwise.
int openSnapshot(const std::string& path, std::string& error) {
  const int fd =
      path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = errno == ELOOP ? "the undo file is a symbolic link"
                           : std::string("the undo data cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "the undo file is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    error = "the undo file belongs to another user";
  } else {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

// Reads the undo file into `store` (dimensioned 0..lastWord beforehand). The header must give
// the store's word count, the text must hold exactly that many words, and their checksum must be
// the header's. Empty on success.
std::string readSnapshot(const std::string& path, SampleStore& store) {
  std::string error;
  const int fd = openSnapshot(path, error);
  if (fd < 0) return error;
  FdCloser closer{fd};

  const std::size_t want = store.size();
  std::size_t got = 0;
  std::vector<char> chunk(std::size_t{16} << 20);
  std::size_t carried = 0;  // an unfinished number (or header) from the previous read
  bool atEnd = false;
  bool headerRead = false;
  std::uint64_t checksum = kUndoChecksumStart;
  UndoHeader header;
  while (!atEnd) {
    const ssize_t r = ::read(fd, chunk.data() + carried, chunk.size() - carried);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::string("the undo data cannot be read: ") + std::strerror(errno);
    atEnd = r == 0;
    const std::size_t size = carried + static_cast<std::size_t>(r);
    std::size_t start = 0;
    if (!headerRead) {
      const std::size_t headerEnd = parseUndoHeader(chunk.data(), size, header);
      if (headerEnd == 0) {
        if (atEnd || size >= kMaxUndoHeader) return "the undo data is damaged";
        carried = size;
        continue;
      }
      if (header.words != want) return "the undo data does not match the document";
      headerRead = true;
      start = headerEnd;
    }
    // Parse up to the last separator; what follows may continue in the next read.
    std::size_t complete = size;
    if (!atEnd) {
      while (complete > start && !isBlank(chunk[complete - 1])) --complete;
      if (complete == start && size == chunk.size()) return "the undo data is damaged";
    }
    const char* text = chunk.data() + start;
    const std::size_t length = complete - start;
    std::size_t words = 0;  // how much of the text holds words
    if (got < want) {
      const ParsedWords parsed = parseUndoText(text, length, store.data() + got, want - got);
      if (parsed.damaged) return "the undo data is damaged";
      checksum = undoChecksum(checksum, store.data() + got, parsed.count);
      got += parsed.count;
      words = parsed.end;
    }
    // After the last word only blanks may follow.
    if (got == want && !std::all_of(text + words, text + length, isBlank))
      return "the undo data is damaged";
    carried = size - complete;
    std::memmove(chunk.data(), chunk.data() + complete, carried);
  }
  if (!headerRead) return "the undo data is damaged";
  if (got < want) return "the undo data is incomplete";
  if (checksum != header.checksum) return "the undo data is damaged";
  return {};
}

}  // namespace

std::filesystem::path undoFilePath(const std::filesystem::path& dataFolder) {
  return dataFolder / kUndoFileName;
}

std::filesystem::path batchUndoFilePath(const std::filesystem::path& dataFolder, pid_t owner) {
  return dataFolder / (kBatchUndoPrefix + std::to_string(owner) + kBatchUndoSuffix);
}

void removeStaleBatchUndoFiles(const std::filesystem::path& dataFolder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dataFolder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const pid_t owner = batchUndoOwner(it->path().filename().string());
    if (owner != 0 && owner != ::getpid() && !platform::processRuns(owner)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

std::size_t formatUndoText(const std::int16_t* words, std::size_t count, char* out) {
  char* p = out;
  for (std::size_t i = 0; i < count; ++i) p = putWord(p, words[i]);
  return static_cast<std::size_t>(p - out);
}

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
    parsed.end = i;
  }
  return parsed;
}

std::uint64_t undoChecksum(std::uint64_t sum, const std::int16_t* words, std::size_t count) {
  // FNV-1a over the 16-bit words.
  for (std::size_t i = 0; i < count; ++i) {
    sum ^= static_cast<std::uint16_t>(words[i]);
    sum *= 0x100000001b3u;
  }
  return sum;
}

std::size_t formatUndoHeader(std::size_t words, std::uint64_t checksum, char* out) {
  const int n = std::snprintf(out, kMaxUndoHeader, "%s %zu %016llx\r\n", kUndoFileTag, words,
                              static_cast<unsigned long long>(checksum));
  return static_cast<std::size_t>(n);
}

std::size_t parseUndoHeader(const char* text, std::size_t size, UndoHeader& header) {
  const std::size_t tag = std::strlen(kUndoFileTag);
  const char* const end = text + std::min(size, kMaxUndoHeader);
  const char* p = text;
  if (static_cast<std::size_t>(end - p) < tag + 1 || std::memcmp(p, kUndoFileTag, tag) != 0 ||
      p[tag] != ' ')
    return 0;
  p += tag + 1;
  const auto words = std::from_chars(p, end, header.words);
  if (words.ec != std::errc() || words.ptr == end || *words.ptr != ' ') return 0;
  p = words.ptr + 1;
  const auto sum = std::from_chars(p, end, header.checksum, 16);
  if (sum.ec != std::errc() || sum.ptr - p != 16 || end - sum.ptr < 2 || sum.ptr[0] != '\r' ||
      sum.ptr[1] != '\n')
    return 0;
  return static_cast<std::size_t>(sum.ptr + 2 - text);
}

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
  undo.undoLength = state.doc.lastWord;
  undo.undoAudioBytes = state.doc.audioBytes;
  undo.undoBitsPerSample = state.doc.bitsPerSample;
  undo.undoChannels = state.doc.channels;
  undo.undoSampleRate = state.doc.sampleRate;
  undo.undoTooltip = label;
}

UndoResult undo(AppState& state, platform::Services& services) {
  UndoState& undo = state.undo;
  if (toLower(undo.undoLabel) == toLower(kCantUndo)) return UndoResult::NothingToDo;
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);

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
  if (toLower(state.undo.undoRequest) != "undo") return UndoResult::NothingToDo;
  return undo(state, services);
}

}  // namespace kelvora::document
