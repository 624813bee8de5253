#include "core/app_state.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelvora {
namespace {

TEST(Document, StartsSilentAndUntitled) {
  AppState state;
  const Document& doc = state.doc;
  EXPECT_EQ(doc.samples.upper(), 1'000'000);
  EXPECT_EQ(doc.lastWord, 0);
  EXPECT_EQ(doc.audioBytes, 0);
  EXPECT_EQ(doc.bitsPerSample, 16);
  EXPECT_EQ(doc.channels, 2);
  EXPECT_EQ(doc.sampleRate, 44100);
  EXPECT_FLOAT_EQ(doc.lengthSeconds, 1.0f);
  EXPECT_EQ(doc.docName, "Untitled");
  EXPECT_EQ(doc.fileKind, "wav");
  EXPECT_EQ(doc.tagArtist, "Unknown");
  EXPECT_EQ(doc.tagTrack, "1");
  EXPECT_FALSE(doc.modified);
  EXPECT_EQ(state.copy.copyTag, CopyTag::None);
  EXPECT_EQ(state.undo.undoLabel, "Can't Undo");
  EXPECT_DOUBLE_EQ(state.view.vScale, 30);
}

TEST(Document, EraseEmptiesSamplesAndKeepsEverythingElse) {
  Document doc;
  doc.samples.dimension(20);
  doc.samples[3] = 1234;
  doc.lastWord = 20;
  doc.audioBytes = 40;
  doc.channels = 1;
  doc.bitsPerSample = 8;
  doc.lengthSeconds = 7;
  doc.tagTitle = "Song";
  doc.filePath = "/a/b.wav";
  doc.modified = true;

  erase(doc);

  EXPECT_EQ(doc.samples.upper(), 1'000'000);
  EXPECT_EQ(doc.lastWord, 10);
  EXPECT_EQ(doc.audioBytes, 0);
  for (std::size_t i = 0; i < 32; ++i) ASSERT_EQ(doc.samples[i], 0);
  EXPECT_EQ(doc.channels, 1);
  EXPECT_EQ(doc.bitsPerSample, 8);
  EXPECT_FLOAT_EQ(doc.lengthSeconds, 7);
  EXPECT_EQ(doc.tagTitle, "Song");
  EXPECT_EQ(doc.filePath, "/a/b.wav");
  EXPECT_TRUE(doc.modified);
}

// A made document's fields over a large 8-bit mono one: format, extent and both lengths as given
// (the length unrounded), no second buffer; the store and the identity are the command's.
TEST(Document, InstallingANewDocumentSetsItsFormatExtentAndLengths) {
  Document doc;
  doc.bitsPerSample = 8;
  doc.channels = 1;
  doc.largeFile = true;
  doc.docName = "old.wav";
  doc.samples.dimension(20);
  installNewDocument(doc, {.channels = 2,
                           .sampleRate = 22050,
                           .lastWord = 44,
                           .audioBytes = 40,
                           .dataBytes = 42,
                           .lengthSeconds = 1.75f});
  EXPECT_EQ(doc.bitsPerSample, 16);
  EXPECT_EQ(doc.channels, 2);
  EXPECT_EQ(doc.sampleRate, 22050);
  EXPECT_EQ(doc.lastWord, 44);
  EXPECT_EQ(doc.audioBytes, 40);
  EXPECT_EQ(doc.dataBytes, 42);
  EXPECT_EQ(doc.lengthSeconds, 1.75f);
  EXPECT_EQ(doc.lengthTicks, 1.75f);
  EXPECT_FALSE(doc.largeFile);
  EXPECT_EQ(doc.samples.upper(), 20);
  EXPECT_EQ(doc.docName, "old.wav");
}

TEST(Document, NameIsThePartAfterTheLastSlash) {
  struct Case {
    const char* path;
    const char* name;
  };
  for (const Case c : {Case{"/a/b.wav", "b.wav"}, Case{"b.wav", "b.wav"},
                       Case{"/Music/My Song.WAV", "My Song.WAV"}, Case{"/a/dir/", "dir/"}}) {
    Document doc;
    doc.filePath = c.path;
    setDocNameFromPath(doc);
    EXPECT_EQ(doc.docName, c.name) << c.path;
  }
  Document doc;
  doc.docName = "Keep";
  setDocNameFromPath(doc);  // empty path changes nothing
  EXPECT_EQ(doc.docName, "Keep");
}

// The three window captions: a file's path, a document no file holds yet, a CD track playing.
TEST(Document, Captions) {
  EXPECT_EQ(fileCaption("/m/a.wav"), "Kelvora  | File:: /m/a.wav");
  EXPECT_EQ(nameCaption("untitled.wav"), "Kelvora  | untitled.wav");
  EXPECT_EQ(trackCaption(2), "Kelvora | File::Track2.cda");
  EXPECT_EQ(trackCaption(12), "Kelvora | File::Track12.cda");
}

TEST(Document, LengthDisplayTruncatesToWholeSeconds) {
  struct Case {
    float seconds;
    const char* text;
    float after;
  };
  for (const Case c : {Case{0.6f, "0:00", 0}, Case{65.9f, "1:05", 65}, Case{754, "12:34", 754},
                       Case{9, "0:09", 9}, Case{10, "0:10", 10}, Case{3600, "60:00", 3600}}) {
    AppState state;
    state.doc.lengthSeconds = c.seconds;
    showLength(state);
    EXPECT_EQ(state.texts.total, c.text) << c.seconds;
    EXPECT_FLOAT_EQ(state.doc.lengthSeconds, c.after);
  }
}

TEST(Document, FormatDisplayNamesChannelsBitsAndConversions) {
  AppState state;
  state.doc.channels = 1;
  state.doc.bitsPerSample = 8;
  state.doc.sampleRate = 22050;
  state.doc.lengthSeconds = 2.125f;
  showFormat(state);
  EXPECT_EQ(state.texts.channels, "Mono");
  EXPECT_EQ(state.texts.convChannel, "Convert mono to stereo");
  EXPECT_EQ(state.texts.bitRate, "8 BITS");
  EXPECT_EQ(state.texts.convBits, "Convert 8 bit to 16 bit");
  EXPECT_EQ(state.texts.sampRate, "22050");
  EXPECT_EQ(state.texts.duration, "2.12");

  state.doc.channels = 2;
  state.doc.bitsPerSample = 16;
  showFormat(state);
  EXPECT_EQ(state.texts.channels, "Stereo");
  EXPECT_EQ(state.texts.convChannel, "Convert stereo to mono");
  EXPECT_EQ(state.texts.bitRate, "16 BITS");
  EXPECT_EQ(state.texts.convBits, "Convert 16 bit to 8 bit");
}

TEST(SampleStore, RedimPreserveKeepsWordsAndZeroesTheRest) {
  SampleStore store;
  store.dimension(3);
  for (int i = 0; i <= 3; ++i) store[i] = static_cast<std::int16_t>(i + 1);
  store.redimPreserve(5);
  EXPECT_EQ(store.upper(), 5);
  EXPECT_EQ(store[3], 4);
  EXPECT_EQ(store[5], 0);
  store.redimPreserve(1);
  EXPECT_EQ(store.upper(), 1);
  EXPECT_EQ(store[1], 2);
  SampleStore copy = store;
  copy[0] = 99;
  EXPECT_EQ(store[0], 1);
  EXPECT_THROW(store.dimension(-2), std::bad_alloc);
}

// A view shares its source's words; a share keeps them after the store is dimensioned afresh.
TEST(SampleStore, ViewsAndSharesUseTheSameMemory) {
  SampleStore store;
  store.dimension(9);
  for (int i = 0; i <= 9; ++i) store[i] = static_cast<std::int16_t>(i);
  SampleStore view;
  view.viewOf(store, 4, 3);
  EXPECT_EQ(view.data(), store.data() + 4);
  EXPECT_EQ(view.upper(), 2);
  store[5] = 50;
  EXPECT_EQ(view[1], 50);
  const auto share = store.share();
  store.dimension(1);
  EXPECT_EQ(share.get()[5], 50);  // the old words live on for their holders
  EXPECT_EQ(view[2], 6);
  SampleStore copy = view;  // a copy of a view is a store of its own
  copy[0] = -1;
  EXPECT_EQ(view[0], 4);
  EXPECT_THROW(view.viewOf(store, 1, 2), std::out_of_range);
  EXPECT_THROW(view.viewOf(store, 3, 0), std::out_of_range);
}

// Resizing a large store may remap its pages, but never under a holder of a share or a view: a
// playing buffer keeps reading the words it was given.
TEST(SampleStore, ResizeLeavesSharedAndViewedWordsInPlace) {
  constexpr std::int64_t kUpper = 4'000'000;  // large enough to be mapped
  for (const bool viewed : {false, true}) {
    SampleStore store;
    store.dimension(kUpper);
    store[kUpper] = 7;
    SampleStore base;
    std::shared_ptr<const std::int16_t> share;
    if (viewed) {
      base = store;
      store.viewOf(base, 0, base.size());
    } else {
      share = store.share();
    }
    const std::int16_t* before = viewed ? base.data() : share.get();
    store.resize(2 * kUpper);
    EXPECT_EQ(store[kUpper], 7) << viewed;
    EXPECT_EQ(store[2 * kUpper], 0) << viewed;
    EXPECT_EQ(before[kUpper], 7) << viewed;  // still mapped and unchanged for its holder
  }
  SampleStore alone;
  alone.dimension(kUpper);
  alone[kUpper] = 9;
  alone.resize(kUpper / 2);
  alone.resize(kUpper);
  EXPECT_EQ(alone[kUpper], 0);  // a shrink and regrow leaves no stale word behind
}

// A fill may take huge pages for part of a large store, as a load does block by block; the store
// still grows and shrinks afterwards, its words kept, wherever the filled parts lie.
TEST(SampleStore, ResizesAfterFillsThatTookHugePages) {
  constexpr std::int64_t kUpper = 10'000'000;  // 20 MB: mapped, with whole huge pages inside
  const struct {
    const char* name;
    std::size_t first;
    std::size_t words;
    std::size_t block;  // words per fill
  } rows[] = {{"from the start", 0, 3'000'000, 3'000'000},
              {"in the middle", 1'234'567, 4'000'000, 4'000'000},
              {"to the end", 6'000'000, 4'000'001, 4'000'001},
              {"in blocks, as a load", 0, 10'000'001, 1'500'000}};
  for (const auto& r : rows) {
    SampleStore store;
    store.dimension(kUpper);
    for (std::size_t from = r.first; from < r.first + r.words; from += r.block) {
      const std::size_t n = std::min(r.block, r.first + r.words - from);
      store.prepareToFill(n, from);
      for (std::size_t i = (from + 4098) / 4099 * 4099; i < from + n; i += 4099)
        store[i] = static_cast<std::int16_t>(i % 30011 + 1);
    }
    store[static_cast<std::size_t>(kUpper)] = 5;
    ASSERT_NO_THROW(store.resize(kUpper + 3'000'000)) << r.name;
    ASSERT_EQ(store.upper(), kUpper + 3'000'000) << r.name;
    EXPECT_EQ(store[static_cast<std::size_t>(kUpper)], 5) << r.name;
    EXPECT_EQ(store[static_cast<std::size_t>(kUpper) + 1], 0) << r.name;
    EXPECT_EQ(store[static_cast<std::size_t>(kUpper) + 3'000'000], 0) << r.name;
    for (std::size_t i = (r.first + 4098) / 4099 * 4099;
         i < r.first + r.words && i < static_cast<std::size_t>(kUpper); i += 4099)
      ASSERT_EQ(store[i], static_cast<std::int16_t>(i % 30011 + 1)) << r.name << " word " << i;
    ASSERT_NO_THROW(store.resize(kUpper / 2)) << r.name;
    EXPECT_EQ(store.upper(), kUpper / 2) << r.name;
    ASSERT_NO_THROW(store.resize(kUpper)) << r.name;
    EXPECT_EQ(store[static_cast<std::size_t>(kUpper)], 0) << r.name;  // no stale word comes back
  }
}

// The end of the nonzero words from a place on, in small and large stores, views, and over pages
// that were written, written back to zero, or never touched; asking makes no page resident.
TEST(SampleStore, NonzeroEndFindsTheLastNonzeroWordWithoutTouchingSilentPages) {
  constexpr std::size_t kLarge = 6'000'000;  // mapped
  struct Row {
    const char* name;
    std::size_t words;
    std::vector<std::pair<std::size_t, std::int16_t>> writes;
    std::size_t from;
    std::size_t expected;
  };
  const std::vector<Row> rows = {
      {"small, all zero", 100, {}, 10, 10},
      {"small, one word", 100, {{40, 3}}, 10, 41},
      {"small, word before from", 100, {{5, 3}}, 10, 10},
      {"small, last word", 100, {{99, -1}}, 0, 100},
      {"from past the end", 100, {{99, 1}}, 100, 100},
      {"large, never written", kLarge, {}, 1000, 1000},
      {"large, audio before from only", kLarge, {{999, 4}}, 1000, 1000},
      {"large, word at from", kLarge, {{1000, 4}}, 1000, 1001},
      {"large, far word", kLarge, {{1000, 4}, {kLarge - 3, 8}}, 1000, kLarge - 2},
      {"large, word in from's page", kLarge, {{1001, 1}, {1500, 2}}, 1001, 1501},
      {"large, written back to zero",
       kLarge,
       {{4'000'000, 5}, {4'000'000, 0}, {2000, 1}},
       100,
       2001},
  };
  for (const Row& row : rows) {
    SampleStore store;
    store.dimension(static_cast<std::int64_t>(row.words) - 1);
    for (const auto& [at, value] : row.writes) store[at] = value;
    EXPECT_EQ(store.nonzeroEnd(row.from), row.expected) << row.name;
  }
  // A view reads its own words only.
  SampleStore base;
  base.dimension(kLarge - 1);
  base[5000] = 1;
  base[2'000'010] = 2;
  SampleStore view;
  view.viewOf(base, 10, 2'000'000);
  EXPECT_EQ(view.nonzeroEnd(0), 4991u);

  SampleStore silent;
  silent.dimension(kLarge - 1);
  silent[0] = 1;
  EXPECT_EQ(silent.nonzeroEnd(1), 1u);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(kLarge * 2 / page + 1);
  ASSERT_EQ(::mincore(silent.data(), kLarge * 2, resident.data()), 0);
  EXPECT_EQ(
      std::count_if(resident.begin() + 1, resident.end(), [](unsigned char r) { return r & 1; }),
      0);
}

}  // namespace
}  // namespace kelvora
