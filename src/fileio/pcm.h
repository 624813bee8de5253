#pragma once
// Sample encodings found in WAV and AIF files, and decoding them into the sample store.
// 8-bit unsigned and 16-bit little-endian data are the store's own layout and are copied as they
// are; every other encoding is converted to the store's 8-bit (signed 8-bit) or 16-bit layout.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "fileio/byte_source.h"

namespace kelvora::fileio {

enum class Encoding {
  U8,
  S8,
  S16LE,
  S16BE,
  S24LE,
  S24BE,
  S32LE,
  S32BE,
  F32LE,
  F32BE,
  F64LE,
  F64BE
};

int containerBytes(Encoding e);
// Bits per sample of the decoded data in the store: 8 or 16.
int storeBits(Encoding e);
// True when the store receives a different encoding than the file holds.
bool isConverted(Encoding e);

struct PcmLayout {
  Encoding encoding = Encoding::S16LE;
  int channels = 2;
  std::int64_t sampleRate = 44100;
  std::uint64_t dataOffset = 0;  // first byte of the sample data in the file
  std::uint64_t dataBytes = 0;   // sample bytes present in the file (never past its end)
};

// Bytes the store receives for this data.
std::uint64_t decodedBytes(const PcmLayout& layout);

// Called before the store's bytes [from, to) are written: a long load makes the block's memory
// ready and lets the window be served between blocks.
using BeforeBlock = std::function<void(std::uint64_t from, std::uint64_t to)>;
inline constexpr std::uint64_t kDecodeBlockBytes = std::uint64_t{16} << 20;

// Decodes the data into `dst`, which holds at least decodedBytes(layout) bytes and starts zeroed;
// bytes that cannot be read stay zero. The store is written in blocks of kDecodeBlockBytes, each
// announced to `beforeBlock` first. Returns decodedBytes(layout).
std::uint64_t decodePcm(const ByteSource& src, const PcmLayout& layout, std::int16_t* dst,
                        const BeforeBlock& beforeBlock = {});

// decodePcm with a helper thread for data the store takes as it is (8-bit unsigned, 16-bit
// little-endian): the blocks are read in turn by this thread and the helper, two copies from the
// page cache at once. `prepare` is called before each block on the thread that reads it;
// `between` on this thread after each of its blocks (for the window). The store's words are
// those decodePcm gives; converted data is decoded by decodePcm itself.
std::uint64_t decodePcmOnTwoThreads(const ByteSource& src, const PcmLayout& layout,
                                    std::int16_t* dst, const BeforeBlock& prepare,
                                    const std::function<void()>& between);

// Decodes samples first..first+count-1 of data whose store holds 16-bit words into dst[0..count),
// the same words decodePcm gives them; samples that cannot be read are zero. For reading a
// long file a block at a time.
void decodePcmWords(const ByteSource& src, const PcmLayout& layout, std::uint64_t first,
                    std::size_t count, std::int16_t* dst);

}  // namespace kelvora::fileio
