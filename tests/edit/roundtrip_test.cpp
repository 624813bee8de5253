// Round trips over a table of documents: every layout, held exactly or as a WAV load holds it
// (`lastWord` counting bytes, the second half of the store silent). A cut undone gives the store
// back word for word; a paste insert cut again gives it back but for the one word the insert
// replaces; and no command, whatever the region, leaves the store or the extent inconsistent.

#include <gtest/gtest.h>

#include "document/undo.h"
#include "edit_fixture.h"

namespace kelvora::edit {
namespace {

using testing::Words;

struct DocCase {
  const char* name;
  int bits;
  int channels;
  bool wavLoaded;
};

void PrintTo(const DocCase& c, std::ostream* os) {
  *os << c.name;
}

// 16-bit first, then 8-bit stereo, then 8-bit mono: the narrower round trips take a prefix.
const DocCase kDocs[] = {
    {"Stereo16", 16, 2, false}, {"Stereo16Wav", 16, 2, true}, {"Mono16", 16, 1, false},
    {"Mono16Wav", 16, 1, true}, {"Stereo8", 8, 2, false},     {"Stereo8Wav", 8, 2, true},
    {"Mono8", 8, 1, false},     {"Mono8Wav", 8, 1, true},
};

constexpr std::int64_t kAudioWords = 2000;

class RoundTrip : public testing::EditTest, public ::testing::WithParamInterface<DocCase> {
 protected:
  void SetUp() override {
    const DocCase& c = GetParam();
    Words words(kAudioWords);
    std::uint32_t x = 12345;
    for (auto& w : words) {
      x = x * 1103515245u + 12345u;
      w = static_cast<std::int16_t>(x >> 16);
    }
    if (c.wavLoaded) words.resize(2 * kAudioWords + 1, 0);
    load(c.bits, c.channels, words);
    state.doc.audioBytes = 2 * kAudioWords;
    original = store();
    originalLast = state.doc.lastWord;
    enableUndo();
  }

  // Marks `length` words from word `word` on, in the engine's units (8-bit counts bytes).
  void markWords(std::int64_t word, std::int64_t length, bool left, bool right) {
    const int unit = GetParam().bits == 8 ? 2 : 1;
    mark(word * unit, length * unit, left, right);
  }

  void expectOriginal(const std::string& what) {
    EXPECT_EQ(store(), original) << what;
    EXPECT_EQ(state.doc.lastWord, originalLast) << what;
    EXPECT_EQ(state.doc.audioBytes, 2 * kAudioWords) << what;
  }

  Words original;
  std::int64_t originalLast = 0;
};

TEST_P(RoundTrip, CutThenUndoRestoresTheStore) {
  const bool stereo = GetParam().channels == 2;
  const std::pair<bool, bool> marks[] = {{true, true}, {true, false}, {false, true}};
  for (const auto& [left, right] : marks) {
    if (!stereo && !left) continue;
    for (const std::int64_t start : {std::int64_t{0}, std::int64_t{2}, std::int64_t{300},
                                     kAudioWords - 40, kAudioWords + 100}) {
      const std::string what =
          "start " + std::to_string(start) + (left ? " L" : "") + (right ? " R" : "");
      markWords(start, 64, left, right);
      run("cut");
      ASSERT_EQ(document::undo(state, services), document::UndoResult::Restored) << what;
      expectOriginal(what);
    }
  }
}

// Whole-word layouts (both channels, or a 16-bit mono document): a 16-bit buffer's c + 1 words
// replace the word at the insert point, and a cut of c words there takes the inserted words out
// again, so all comes back but that one word, which holds the buffer's last word. An 8-bit stereo
// buffer holds exactly the marked frames and goes in before the insert point, so all comes back.
class WholeWordRoundTrip : public RoundTrip {};

TEST_P(WholeWordRoundTrip, PasteInsertThenCutRestoresAllButTheInsertWord) {
  const DocCase& c = GetParam();
  const bool stereo = c.channels == 2;
  for (const std::int64_t at : {std::int64_t{2}, std::int64_t{500}, kAudioWords - 2}) {
    markWords(100, 40, true, stereo);
    run("copy");
    const std::int64_t inserted = state.copy.copyLength;
    ASSERT_GT(inserted, 3);
    const bool replaces = c.bits == 16;
    ASSERT_EQ(state.copy.words.size(), inserted + (replaces ? 1 : 0));
    const std::int16_t lastOfBuffer = replaces ? state.copy.words[inserted] : original[at];

    markWords(at, 0, true, stereo);
    run("pasteinsert");
    EXPECT_EQ(state.doc.lastWord, originalLast + inserted);
    EXPECT_EQ(state.doc.audioBytes, 2 * (kAudioWords + inserted));

    markWords(at, inserted, true, stereo);
    run("cut");
    Words expected = original;
    expected[at] = lastOfBuffer;
    EXPECT_EQ(store(), expected) << "at " << at;
    EXPECT_EQ(state.doc.lastWord, originalLast);
    EXPECT_EQ(state.doc.audioBytes, 2 * kAudioWords);
    state.doc.samples[at] = original[at];
  }
}

// Cut first, then paste the buffer back in the same place, in every layout: a cut hands the
// buffer what it removed (16-bit and 8-bit mono: plus the sample after, which the insert puts
// back over itself), so the insert restores the store exactly.
class CutInsertRoundTrip : public RoundTrip {};

TEST_P(CutInsertRoundTrip, CutThenPasteInsertRestoresExactly) {
  const DocCase& c = GetParam();
  for (const std::int64_t at : {std::int64_t{0}, std::int64_t{2}, std::int64_t{700}}) {
    markWords(at, 50, true, c.channels == 2);
    run("cut");
    markWords(at, 0, true, c.channels == 2);
    run("pasteinsert");
    expectOriginal("at " + std::to_string(at));
  }
}

// Regions at and past the edges: every word stays inside the store (the sanitizers watch), the
// store's upper index is `lastWord`, and the extent never exceeds the store.
TEST_P(RoundTrip, EdgeRegionsKeepTheStoreConsistent) {
  const bool stereo = GetParam().channels == 2;
  const std::int64_t L = state.doc.lastWord;
  const std::pair<std::int64_t, std::int64_t> regions[] = {
      {0, 0}, {0, L + 10}, {L - 4, 100}, {L, 8}, {L + 50, 8}, {-7, 9}, {3, -5}, {L / 2, 1}};
  state.copy.words = Words(30, 77);
  for (const std::string_view word : kEditWords) {
    for (const auto& [start, length] : regions) {
      for (const bool right : {false, true}) {
        state.copy.copyTag = GetParam().bits == 16
                                 ? (right && stereo ? CopyTag::Stereo16 : CopyTag::Mono16)
                                 : (right && stereo ? CopyTag::Stereo8 : CopyTag::Mono8);
        state.copy.copyLength = 12;
        state.view.spanMs = 1000;
        mark(start, length, true, right);
        prompts.answer(platform::Answer::Ok);
        run(std::string(word));
        const std::string what =
            std::string(word) + " " + std::to_string(start) + "+" + std::to_string(length);
        EXPECT_EQ(state.doc.samples.upper(), state.doc.lastWord) << what;
        EXPECT_LE(state.doc.audioBytes, 2 * (state.doc.lastWord + 1)) << what;
        EXPECT_GE(state.doc.audioBytes, 0) << what;
      }
    }
  }
}

const auto kDocName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Documents, RoundTrip, ::testing::ValuesIn(kDocs), kDocName);
INSTANTIATE_TEST_SUITE_P(Documents, WholeWordRoundTrip, ::testing::ValuesIn(kDocs, kDocs + 6),
                         kDocName);
INSTANTIATE_TEST_SUITE_P(Documents, CutInsertRoundTrip, ::testing::ValuesIn(kDocs), kDocName);

}  // namespace
}  // namespace kelvora::edit
