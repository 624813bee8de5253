// The importer's entry point on any bytes: libsndfile's readers for every container and codec it
// knows, then the conversion to the store (downmix and rounding). No fallback decoder: the
// platform's runs out of process memory limits and is not ours to fuzz.
#include <cstddef>
#include <cstdint>

#include "core/sample_store.h"
#include "fileio/byte_source.h"
#include "fileio/importer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kelvora::fileio::MemorySource src(data, size);
  kelvora::SampleStore store;
  const auto imported = kelvora::fileio::importAudio(src, "", nullptr, &store);
  // What the importer says it decoded must be in the store.
  if (imported.ok() && imported.frames > 0 &&
      static_cast<std::int64_t>(store.size()) < imported.frames * imported.channels)
    __builtin_trap();
  return 0;
}
