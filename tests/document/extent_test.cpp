// Removing words from the store: every word, the store's length and the extent are what moving
// the whole rest of the store would give, while the never-written part past the audio stays
// untouched.

#include "document/extent.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelvora::document {
namespace {

struct Cut {
  const char* name;
  std::int64_t storeWords;  // the store holds words 0..storeWords-1
  std::int64_t audioBytes;
  std::vector<std::int64_t> pastAudio;  // words past the audio that hold a value
  std::int64_t at;
  std::int64_t count;
  int bits = 16;
};

constexpr std::int64_t kLarge = 4'000'000;  // a mapped store, as a long load makes

Document documentFor(const Cut& cut) {
  Document doc;
  doc.bitsPerSample = cut.bits;
  doc.channels = 2;
  doc.sampleRate = 44100;
  doc.samples.dimension(cut.storeWords - 1);
  doc.lastWord = cut.storeWords - 1;
  doc.audioBytes = cut.audioBytes;
  std::int16_t* w = doc.samples.data();
  for (std::int64_t i = 0; i < (cut.audioBytes + 1) / 2; ++i)
    w[i] = static_cast<std::int16_t>((i * 7919) % 65521 - 32760);
  for (const std::int64_t i : cut.pastAudio) w[i] = static_cast<std::int16_t>(i % 1000 + 1);
  return doc;
}

TEST(RemoveWords, EveryWordIsWhatMovingTheWholeStoreGives) {
  const std::vector<Cut> cuts = {
      {"middle of a load", 2 * kLarge, 2 * kLarge, {}, 1'000'000, 88'200},
      {"up to the audio's end", 2 * kLarge, 2 * kLarge, {}, kLarge - 5000, 5000},
      {"across the audio's end", 2 * kLarge, 2 * kLarge, {}, kLarge - 5000, 10'000},
      {"in the silent half", 2 * kLarge, 2 * kLarge, {}, kLarge + 10, 300},
      {"from word 0", 2 * kLarge, 2 * kLarge, {}, 0, 4096},
      {"the whole store", 2 * kLarge, 2 * kLarge, {}, 0, 2 * kLarge},
      {"words written past the audio",
       2 * kLarge,
       2 * kLarge,
       {kLarge, kLarge + 1, kLarge + 2047, kLarge + 9000, 2 * kLarge - 1},
       1000,
       5000},
      {"a cut longer than the written tail", 2 * kLarge, 2 * kLarge, {kLarge + 3}, 10, 70'000},
      {"odd 8-bit extent", 2 * kLarge, 2 * kLarge - 3, {kLarge + 100}, 77, 1001, 8},
      {"small store", 1000, 1000, {700}, 100, 50},
      {"small store, silent tail", 1000, 1000, {}, 490, 20},
  };
  for (const Cut& cut : cuts) {
    Document doc = documentFor(cut);
    Document expected = documentFor(cut);
    // The reference: the whole rest of the store moves down.
    {
      const std::int64_t size = cut.storeWords;
      const std::int64_t at = std::clamp<std::int64_t>(cut.at, 0, size);
      const std::int64_t count =
          std::min(std::clamp<std::int64_t>(cut.count, 0, size - at), size - 1);
      std::int16_t* w = expected.samples.data();
      std::memmove(w + at, w + at + count,
                   static_cast<std::size_t>(size - at - count) * sizeof(std::int16_t));
      expected.samples.redimPreserve(size - count - 1);
    }
    removeWords(doc, cut.at, cut.count);
    ASSERT_EQ(doc.samples.size(), expected.samples.size()) << cut.name;
    EXPECT_EQ(doc.lastWord, expected.samples.upper()) << cut.name;
    EXPECT_TRUE(std::equal(doc.samples.begin(), doc.samples.end(), expected.samples.begin()))
        << cut.name;
  }
}

// A cut in a load moves the audio only: the silent half stays out of memory.
TEST(RemoveWords, LeavesTheSilentHalfOfALoadUntouched) {
  Document doc = documentFor({"load", 2 * kLarge, 2 * kLarge, {}, 0, 0});
  removeWords(doc, 1'000'000, 88'200);
  EXPECT_EQ(doc.audioBytes, 2 * kLarge - 2 * 88'200);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = doc.samples.size() * sizeof(std::int16_t);
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  ASSERT_EQ(::mincore(doc.samples.data(), bytes, resident.data()), 0);
  // The pages that held audio before the cut stay; none past them is made resident.
  const std::size_t audioPages = static_cast<std::size_t>(2 * kLarge) / page;
  const auto residentPast =
      std::count_if(resident.begin() + static_cast<std::ptrdiff_t>(audioPages) + 1, resident.end(),
                    [](unsigned char r) { return r & 1; });
  EXPECT_EQ(residentPast, 0);
}

}  // namespace
}  // namespace kelvora::document
