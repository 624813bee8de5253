#include "load_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "fileio/aif_reader.h"
#include "fileio/commands.h"
#include "fileio/wav_reader.h"
#include "platform/event_loop.h"
#include "support/scripted_prompts.h"

namespace kelvora::fuzz {

namespace {

// The reader clamps the data to the input, so fuzzed inputs never come near this; the cap keeps
// our own buffer bounded whatever the reader returns.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{64} << 20;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "load path check failed: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

// The files Open and Save work on live in one private folder on tmpfs, so an iteration costs no
// disk I/O and parallel fuzzer processes never share a file. A fuzzer that crashes leaves its
// folder behind, so run-fuzzers names a parent it removes afterwards.
std::string makeScratchDir() {
  const char* parent = std::getenv("KELVORA_FUZZ_SCRATCH");
  for (const char* base : {parent, "/dev/shm", "/tmp"}) {
    if (base == nullptr) continue;
    std::string templ = std::string(base) + "/kelvora-fuzz-XXXXXX";
    if (::mkdtemp(templ.data()) != nullptr) return templ;
  }
  fail("cannot create a scratch folder");
}

// Never destroyed: the exit handler that removes the folder runs after static destructors.
const std::string& scratchDir() {
  static const std::string* const dir = [] {
    auto* d = new std::string(makeScratchDir());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    return d;
  }();
  return *dir;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0, "cannot create the input file");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, data + done, size - done);
    check(w > 0, "cannot write the input file");
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

// What the reader alone makes of the bytes, decoded into a buffer of our own.
struct MemoryLoad {
  std::string error;
  fileio::PcmLayout pcm;
  std::uint64_t decoded = 0;
  std::vector<std::int16_t> audio;
};

MemoryLoad loadFromMemory(Kind kind, const std::uint8_t* data, std::size_t size) {
  const fileio::MemorySource src(data, size);
  MemoryLoad load;
  if (kind == Kind::Wav) {
    const fileio::WavInfo info = fileio::readWavInfo(src);
    load.error = info.error;
    load.pcm = info.pcm;
  } else {
    const fileio::AifInfo info = fileio::readAifInfo(src);
    load.error = info.error;
    load.pcm = info.pcm;
  }
  if (!load.error.empty()) return load;

  check(load.pcm.dataBytes == 0 || load.pcm.dataOffset + load.pcm.dataBytes <= size,
        "the reader's sample data runs past the end of the input");
  load.decoded = fileio::decodedBytes(load.pcm);
  if (load.decoded > kMaxDecodedBytes) return load;
  load.audio.assign(static_cast<std::size_t>((load.decoded + 1) / 2), 0);
  check(fileio::decodePcm(src, load.pcm, load.audio.data()) == load.decoded,
        "decodePcm did not return decodedBytes");
  return load;
}

bool sameAudio(const Document& doc, const void* expected, std::uint64_t bytes) {
  if (doc.samples.size() * 2 < bytes) return false;
  // No audio may come with no buffer at all, which memcmp must not be handed.
  return bytes == 0 ||
         std::memcmp(doc.samples.data(), expected, static_cast<std::size_t>(bytes)) == 0;
}

// Saves `state` to `path` and opens the result: the audio the file was meant to hold (its first
// `expectedBytes` bytes) and the format must come back unchanged.
void checkSavedCopy(AppState& state, platform::Services& services, const std::string& path,
                    std::uint64_t expectedBytes) {
  const Document& doc = state.doc;
  if (!fileio::saveTo(state, services, path)) {
    // Only a rate whose byte rate does not fit a WAV header is refused.
    const double byteRate = doc.bitsPerSample / 8.0 * doc.channels * doc.sampleRate;
    check(path.ends_with(".wav") && byteRate > 4294967295.0, "Save failed");
    return;
  }

  AppState again;
  again.doc.pendingPath = path;
  check(fileio::open(again, services) == fileio::OpenResult::Loaded, "a saved file does not open");
  const Document& copy = again.doc;
  check(copy.audioBytes == static_cast<std::int64_t>(expectedBytes),
        "the saved file's audio extent differs");
  check(copy.channels == doc.channels && copy.bitsPerSample == doc.bitsPerSample &&
            copy.sampleRate == doc.sampleRate,
        "the saved file's format differs");
  check(sameAudio(copy, doc.samples.data(), expectedBytes), "the saved file's audio differs");
  if (copy.fileKind == "wav") {
    check(copy.tagArtist == doc.tagArtist && copy.tagTitle == doc.tagTitle &&
              copy.tagAlbum == doc.tagAlbum && copy.tagGenre == doc.tagGenre,
          "the saved file's tags differ");
  }
}

}  // namespace

void checkLoadPath(Kind kind, const std::uint8_t* data, std::size_t size) {
  const MemoryLoad expected = loadFromMemory(kind, data, size);
  if (expected.error.empty() && expected.decoded > kMaxDecodedBytes) return;

  const std::string& dir = scratchDir();
  const std::string input = dir + (kind == Kind::Wav ? "/in.wav" : "/in.aif");
  writeFile(input, data, size);

  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  AppState state;
  state.doc.pendingPath = input;
  const fileio::OpenResult result = fileio::open(state, services);

  if (!expected.error.empty()) {
    // A file the reader refuses for its format may still be imported; it then comes in as the
    // editor's own format.
    if (result == fileio::OpenResult::Loaded) {
      const Document& doc = state.doc;
      check(doc.bitsPerSample == 16 && (doc.channels == 1 || doc.channels == 2) &&
                doc.sampleRate >= 1000 && doc.sampleRate <= 192000,
            "an imported file is not in the editor's format");
      check(doc.audioBytes % (2 * doc.channels) == 0, "an imported file ends inside a frame");
      return;
    }
    check(result == fileio::OpenResult::Failed, "Open neither loaded nor refused the file");
    const auto shown = prompts.messages();
    check(std::find(shown.begin(), shown.end(), expected.error) != shown.end(),
          "Open did not show the reader's error");
    return;
  }
  check(result == fileio::OpenResult::Loaded, "Open failed on a file the reader accepts");

  // Open reads through a file and the reader through memory; both must see the same audio.
  const Document& doc = state.doc;
  check(doc.audioBytes == static_cast<std::int64_t>(expected.decoded),
        "Open's audio extent differs from the reader's");
  check(doc.channels == expected.pcm.channels && doc.sampleRate == expected.pcm.sampleRate &&
            doc.bitsPerSample == fileio::storeBits(expected.pcm.encoding),
        "Open's format differs from the reader's");
  check(sameAudio(doc, expected.audio.data(), expected.decoded),
        "Open's audio differs from the reader's");

  // A WAV holds any document whole; an AIF holds 16-bit stereo in whole frames only.
  const auto extent = static_cast<std::uint64_t>(doc.audioBytes);
  checkSavedCopy(state, services, dir + "/out.wav", extent);
  if (doc.bitsPerSample == 16 && doc.channels == 2)
    checkSavedCopy(state, services, dir + "/out.aif", extent / 4 * 4);
}

}  // namespace kelvora::fuzz
