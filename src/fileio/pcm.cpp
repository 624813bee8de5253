/*
 * Decodes a file's sample data from a ByteSource into the sample store, as 16-bit words or as
 * single bytes. The helpers at the top say how wide each encoding's container is in the file and
 * in the store, and whether its bytes can be copied unchanged. decodePcm fills the store one
 * kDecodeBlockBytes block at a time. decodePcmOnTwoThreads shares the blocks of copy-only data
 * between the calling thread and a helper, and hands all other data to decodePcm. decodePcmWords
 * decodes any range of samples on its own, and every path leaves unread samples zero.
 */
#include "fileio/pcm.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "fileio/byte_order.h"

namespace kelvora::fileio {

// The store's words are the file's little-endian bytes, which is only a plain copy on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little);

int containerBytes(Encoding e) {
  switch (e) {
    case Encoding::U8:
    case Encoding::S8:
      return 1;
    case Encoding::S16LE:
    case Encoding::S16BE:
      return 2;
    case Encoding::S24LE:
    case Encoding::S24BE:
      return 3;
    case Encoding::S32LE:
    case Encoding::S32BE:
    case Encoding::F32LE:
    case Encoding::F32BE:
      return 4;
    case Encoding::F64LE:
    case Encoding::F64BE:
      return 8;
  }
  // Reached only by a value outside the enumerators; returning 1 keeps later divisions by the
  // width from dividing by zero.
  return 1;
}

int storeBits(Encoding e) {
  // One-byte containers (U8, S8) go to an 8-bit store; every wider encoding is narrowed to 16-bit
  // words.
  return containerBytes(e) == 1 ? 8 : 16;
}

bool isConverted(Encoding e) {
  // Only U8 and S16LE match the store byte for byte; S8 counts as converted because its sign bit
  // is flipped.
  return e != Encoding::U8 && e != Encoding::S16LE;
}

std::uint64_t decodedBytes(const PcmLayout& layout) {
  if (!isConverted(layout.encoding)) return layout.dataBytes;
  // A trailing partial container is dropped: S24LE with 3001 data bytes is 1000 samples, so 2000
  // store bytes.
  const std::uint64_t samples = layout.dataBytes / containerBytes(layout.encoding);
  return samples * (storeBits(layout.encoding) / 8);
}

namespace {

std::int16_t clip16(double v) {
  if (!(v == v)) return 0;  // NaN
  // Under the default rounding mode nearbyint rounds half to even, and the clamp then fits the
  // int16 range: -1.5 gives -2, and 40000.0 gives 32767.
  return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// One sample of a converted 16-bit encoding, rounded half to even and clipped.
std::int16_t convertSample(Encoding e, const std::uint8_t* p) {
  switch (e) {
    case Encoding::S16BE:
      return static_cast<std::int16_t>(readBe(p, 2));
    case Encoding::S24LE:
    case Encoding::S24BE: {
      const auto raw =
          static_cast<std::uint32_t>(e == Encoding::S24LE ? readLe(p, 3) : readBe(p, 3));
      // Shifting left 8 and then arithmetically right 8 copies bit 23 into the top byte: raw
      // 0x800000 becomes -8388608, which /256 gives -32768.
      const auto v = static_cast<std::int32_t>(raw << 8) >> 8;
      return clip16(v / 256.0);
    }
    case Encoding::S32LE:
    case Encoding::S32BE: {
      const auto raw =
          static_cast<std::uint32_t>(e == Encoding::S32LE ? readLe(p, 4) : readBe(p, 4));
      // Dividing by 65536 keeps the top 16 bits, rounded: 0x7FFF8000 gives 32767.5, which rounds
      // to 32768 and clips to 32767.
      return clip16(static_cast<std::int32_t>(raw) / 65536.0);
    }
    case Encoding::F32LE:
    case Encoding::F32BE: {
      const auto raw =
          static_cast<std::uint32_t>(e == Encoding::F32LE ? readLe(p, 4) : readBe(p, 4));
      // Full-scale floats map to 32768 per unit: 1.0 clips to 32767 and -1.0 gives -32768.
      return clip16(static_cast<double>(std::bit_cast<float>(raw)) * 32768.0);
    }
    case Encoding::F64LE:
    case Encoding::F64BE: {
      const std::uint64_t raw = e == Encoding::F64LE ? readLe(p, 8) : readBe(p, 8);
      return clip16(std::bit_cast<double>(raw) * 32768.0);
    }
    default:
      // Encodings with no 16-bit conversion here give 0.
      return 0;
  }
}

}  // namespace

std::uint64_t decodePcm(const ByteSource& src, const PcmLayout& layout, std::int16_t* dst,
                        const BeforeBlock& beforeBlock) {
  const std::uint64_t total = decodedBytes(layout);
  auto* out = reinterpret_cast<std::uint8_t*>(dst);
  const bool converted = isConverted(layout.encoding);
  const std::uint64_t width = static_cast<std::uint64_t>(containerBytes(layout.encoding));
  const std::uint64_t storeWidth = static_cast<std::uint64_t>(storeBits(layout.encoding) / 8);
  const std::uint64_t samples = converted ? layout.dataBytes / width : 0;
  constexpr std::uint64_t kSubSamples = 1 << 16;
  // Converted data is read through this buffer, 65536 containers at a time (196608 bytes for
  // 24-bit); copied data is read straight into dst and needs no buffer.
  std::vector<std::uint8_t> block(converted ? kSubSamples * width : 0);
  bool unread = false;  // a read fell short: the rest stays silent
  for (std::uint64_t from = 0; from < total && !unread; from += kDecodeBlockBytes) {
    const std::uint64_t to = std::min(total, from + kDecodeBlockBytes);
    if (beforeBlock) beforeBlock(from, to);
    if (!converted) {
      const auto n = static_cast<std::size_t>(to - from);
      // Only the copy path stops at a short read; the converted path zero-fills each short read
      // and goes on through every block.
      unread = src.read(layout.dataOffset + from, out + from, n) < n;
      continue;
    }
    // Samples first..end-1 land in the store's bytes [from, to).
    const std::uint64_t end = std::min(samples, to / storeWidth);
    for (std::uint64_t first = from / storeWidth; first < end; first += kSubSamples) {
      // With a 16-bit store, the block [0, 16 MiB) covers samples 0 to 8388607, which are read in
      // 128 chunks of 65536.
      const std::uint64_t count = std::min(kSubSamples, end - first);
      const std::size_t want = static_cast<std::size_t>(count * width);
      const std::size_t got = src.read(layout.dataOffset + first * width, block.data(), want);
      // Bytes the read did not supply are zeroed, so missing containers decode as zero-valued
      // samples and stale data from the previous chunk is not reused.
      std::fill(block.begin() + static_cast<std::ptrdiff_t>(got),
                block.begin() + static_cast<std::ptrdiff_t>(want), 0);
      if (layout.encoding == Encoding::S8) {
        for (std::uint64_t i = 0; i < count; ++i)
          out[first + i] = static_cast<std::uint8_t>(block[i] ^ 0x80);
        continue;
      }
      for (std::uint64_t i = 0; i < count; ++i)
        dst[first + i] = convertSample(layout.encoding, block.data() + i * width);
    }
  }
  // Returns the full size even after a short read.
  return total;
}

std::uint64_t decodePcmOnTwoThreads(const ByteSource& src, const PcmLayout& layout,
                                    std::int16_t* dst, const BeforeBlock& prepare,
                                    const std::function<void()>& between) {
  const std::uint64_t total = decodedBytes(layout);
  // Rounds up: 40 MiB of data is 3 blocks.
  const std::uint64_t blocks = (total + kDecodeBlockBytes - 1) / kDecodeBlockBytes;
  if (isConverted(layout.encoding) || blocks < 2) {
    return decodePcm(src, layout, dst, [&](std::uint64_t from, std::uint64_t to) {
      // between runs before every block except the first, so the calling thread gets a turn
      // between blocks.
      if (from > 0 && between) between();
      if (prepare) prepare(from, to);
    });
  }
  auto* out = reinterpret_cast<std::uint8_t*>(dst);
  // Each fetch_add hands out a distinct block index, so the two threads never read the same block.
  std::atomic<std::uint64_t> next{0};
  // The first block a read fell short in: the file ended early, and from there on the store
  // stays silent, as decodePcm leaves it.
  std::atomic<std::uint64_t> shortBlock{blocks};
  const auto readBlocks = [&](const std::function<void()>& afterEach) {
    for (std::uint64_t k; (k = next.fetch_add(1)) < blocks && k < shortBlock.load();) {
      const std::uint64_t from = k * kDecodeBlockBytes;
      const std::uint64_t to = std::min(total, from + kDecodeBlockBytes);
      if (prepare) prepare(from, to);
      const auto n = static_cast<std::size_t>(to - from);
      if (src.read(layout.dataOffset + from, out + from, n) < n) {
        // Lowers shortBlock to the smaller of its value and k; on failure compare_exchange_weak
        // reloads seen, and the loop ends once the other thread has stored a smaller index.
        for (std::uint64_t seen = shortBlock.load(); k < seen;)
          if (shortBlock.compare_exchange_weak(seen, k)) break;
      }
      if (afterEach) afterEach();
    }
  };
  std::thread helper;
  try {
    // The helper passes no afterEach, so between runs only on the calling thread.
    helper = std::thread([&] { readBlocks({}); });
  } catch (const std::system_error&) {
    // No thread to be had: this one reads every block.
  }
  readBlocks(between);
  // Joined before shortBlock is read, so every read has finished.
  if (helper.joinable()) helper.join();
  // Blocks past the short one may have been read by the other thread before it knew.
  const std::uint64_t stop = shortBlock.load();
  if (stop < blocks) {
    // The short block keeps what its read did supply; zeroing starts at the next block. With 5
    // blocks and stop 2, bytes from 3 × 16 MiB to total are cleared.
    const std::uint64_t from = (stop + 1) * kDecodeBlockBytes;
    if (from < total) std::memset(out + from, 0, static_cast<std::size_t>(total - from));
  }
  return total;
}

void decodePcmWords(const ByteSource& src, const PcmLayout& layout, std::uint64_t first,
                    std::size_t count, std::int16_t* dst) {
  const auto width = static_cast<std::uint64_t>(containerBytes(layout.encoding));
  const std::uint64_t samples = layout.dataBytes / width;
  // Clamps to the samples the file holds: with 100 samples, first 90 and count 20, present is 10
  // and the other 10 are zero-filled.
  const std::size_t present =
      first >= samples ? 0
                       : static_cast<std::size_t>(std::min<std::uint64_t>(count, samples - first));
  const std::uint64_t offset = layout.dataOffset + first * width;
  std::size_t got = 0;
  if (!isConverted(layout.encoding)) {
    // The byte count is divided down to whole words; a half-written last word is zeroed by the
    // fill below.
    got = src.read(offset, dst, present * sizeof(std::int16_t)) / sizeof(std::int16_t);
  } else {
    std::vector<std::uint8_t> block(present * width);
    got = static_cast<std::size_t>(src.read(offset, block.data(), block.size()) / width);
    for (std::size_t i = 0; i < got; ++i)
      dst[i] = convertSample(layout.encoding, block.data() + i * width);
  }
  // Zeroes both the unread samples and those past the end of the data.
  std::fill(dst + got, dst + count, std::int16_t{0});
}

}  // namespace kelvora::fileio
