// Copy, cut and the three pastes through the copy buffer: the engine's frame, the tag routine,
// the compatibility check and its two messages, and the rules of each tag.

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "document/undo.h"
#include "edit_fixture.h"

namespace kelvora::edit {
namespace {

using testing::ramp;
using testing::Words;

class Buffer : public testing::EditTest {};

TEST_F(Buffer, StereoCopyTakesNineWordsAndPasteOverWritesFive) {
  load(16, 2, ramp(300));
  mark(100, 8, true, true);
  run("copy");
  EXPECT_EQ(state.copy.copyTag, CopyTag::Stereo16);
  EXPECT_EQ(state.copy.copyLength, 8);
  EXPECT_EQ(buffer(), ramp(9, 1, 100));

  mark(200, 4, true, true);
  run("paste");
  Words expected = ramp(300);
  for (int k = 0; k <= 4; ++k) expected[200 + k] = static_cast<std::int16_t>(100 + k);
  EXPECT_EQ(store(), expected);
}

TEST_F(Buffer, OddStartAndLengthAreMadeEven) {
  load(16, 2, ramp(100));
  mark(7, 5, true, true);
  run("copy");
  EXPECT_EQ(state.sel.selStart, 8);
  EXPECT_EQ(state.sel.selLength, 6);
}

TEST_F(Buffer, CopyWithNothingMarkedStillMarksTheDocument) {
  load(16, 2, ramp(100));
  state.copy.words = {1, 2, 3};
  state.copy.copyTag = CopyTag::Stereo16;
  state.sel.bufftime = " 0: 0.25";
  mark(10, 10, false, false);
  run("copy");
  run("copy");
  EXPECT_EQ(state.copy.copyTag, CopyTag::None);
  EXPECT_EQ(buffer(), (Words{1, 2, 3}));
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(windowCaption(state), "Kelvora*");
  EXPECT_EQ(state.texts.copySize, " 0: 0.25");
}

TEST_F(Buffer, QuitRunsNothing) {
  load(16, 2, ramp(100));
  mark(10, 10, true, true);
  run("quit");
  EXPECT_FALSE(state.doc.modified);
  EXPECT_EQ(windowCaption(state), "Kelvora");
  EXPECT_EQ(store(), ramp(100));
}

struct RefusalCase {
  const char* name;
  int bits;
  bool left;
  bool right;
  CopyTag tag;
  const char* message;  // empty: refused without a message
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

const RefusalCase kRefusals[] = {
    {"StereoDataIntoOneChannel", 16, true, false, CopyTag::Stereo16, kNothingSelected},
    {"ChannelDataIntoBoth", 16, true, true, CopyTag::Mono16, kIncompatible},
    {"EightBitStereoIntoOneChannel", 8, false, true, CopyTag::Stereo8, kIncompatible},
    {"EightBitChannelIntoBoth", 8, true, true, CopyTag::Mono8, kIncompatible},
    {"NothingMarked", 16, false, false, CopyTag::Stereo16, ""},
    {"EmptyBufferAtStart", 16, true, true, CopyTag::None, kIncompatible},
};

class PasteRefused : public testing::EditTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PasteRefused, ShowsItsMessageAndChangesNothing) {
  const RefusalCase& c = GetParam();
  for (const char* word : {"paste", "pasteinsert", "pastemix"}) {
    load(c.bits, 2, ramp(100));
    state.copy.words = ramp(20, 3);
    state.copy.copyTag = c.tag;
    state.copy.copyLength = 10;
    mark(10, 10, c.left, c.right);
    prompts.answer(platform::Answer::Ok);
    EXPECT_EQ(run(word), EditOutcome::Refused) << word;
    EXPECT_EQ(store(), ramp(100)) << word;
    EXPECT_TRUE(state.doc.modified) << word;
  }
  const auto shown = prompts.messages();
  if (*c.message == '\0') {
    EXPECT_TRUE(shown.empty());
  } else {
    EXPECT_EQ(shown, std::vector<std::string>(3, c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PasteRefused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Buffer, PasteOfThreeWordsOrFewerDoesNothing) {
  load(16, 2, ramp(100));
  enableUndo();
  state.copy.words = Words(10, 5);
  state.copy.copyTag = CopyTag::Stereo16;
  state.copy.copyLength = 3;
  mark(10, 10, true, true);
  EXPECT_EQ(run("paste"), EditOutcome::BufferEmpty);
  EXPECT_EQ(run("pasteinsert"), EditOutcome::BufferEmpty);
  EXPECT_EQ(store(), ramp(100));
  EXPECT_EQ(state.undo.undoLabel, document::kCantUndo);
}

struct MixCase {
  const char* name;
  int bits;
  std::int16_t store;
  std::int16_t buffer;
  std::int16_t mixed;
};

void PrintTo(const MixCase& c, std::ostream* os) {
  *os << c.name;
}

const MixCase kMixes[] = {
    {"ClipsAtPlus32766", 16, 30000, 30000, 32766},
    {"ClipsAtMinus32766", 16, -30000, -30000, -32766},
    {"Adds", 16, 1000, -250, 750},
    {"BytesClipHighAndLow", 8, joinBytes(200, 10), joinBytes(200, 20), joinBytes(255, 0)},
    {"BytesAddAroundSilence", 8, joinBytes(130, 128), joinBytes(140, 100), joinBytes(142, 100)},
};

class PasteMix : public testing::EditTest, public ::testing::WithParamInterface<MixCase> {};

TEST_P(PasteMix, AddsTheBufferWordByWord) {
  const MixCase& c = GetParam();
  load(c.bits, 2, Words(40, c.store));
  state.copy.words = Words(11, c.buffer);
  state.copy.copyTag = c.bits == 16 ? CopyTag::Stereo16 : CopyTag::Stereo8;
  state.copy.copyLength = 10;
  mark(10, 8, true, true);
  run("pastemix");
  // 16-bit: words s..s+8; 8-bit: the m = 4 marked frames from w = 5 on.
  const int first = c.bits == 16 ? 10 : 5;
  const int last = c.bits == 16 ? 18 : 8;
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(state.doc.samples[i], i >= first && i <= last ? c.mixed : c.store) << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, PasteMix, ::testing::ValuesIn(kMixes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Buffer, ShortStereoCutChangesNothingButTakesItsSnapshot) {
  load(16, 2, ramp(100));
  enableUndo();
  state.copy.copyLength = 42;
  mark(10, 2, true, true);
  run("cut");
  EXPECT_EQ(store(), ramp(100));
  EXPECT_EQ(buffer(), Words(3, 0));
  EXPECT_EQ(state.copy.copyLength, 42);
  EXPECT_EQ(state.undo.undoLabel, "Undo Cut");
}

TEST_F(Buffer, PasteInsertAtStartPutsTheBufferFirst) {
  load(16, 2, ramp(20, 1, 100));
  state.copy.words = ramp(9, -1, -1);
  state.copy.copyTag = CopyTag::Stereo16;
  state.copy.copyLength = 8;
  mark(0, 2, true, true);
  run("pasteinsert");
  Words expected = ramp(9, -1, -1);
  for (int i = 1; i < 20; ++i) expected.push_back(static_cast<std::int16_t>(100 + i));
  EXPECT_EQ(store(), expected);
  EXPECT_EQ(state.doc.lastWord, 27);
  EXPECT_EQ(state.doc.audioBytes, 2 * 28);
}

TEST_F(Buffer, StereoCutClosesTheGapAndShortensTheAudio) {
  load(16, 2, ramp(40));
  mark(10, 8, true, true);
  run("cut");
  Words expected = ramp(10);
  for (int i = 18; i < 40; ++i) expected.push_back(static_cast<std::int16_t>(i));
  EXPECT_EQ(store(), expected);
  EXPECT_EQ(buffer(), ramp(9, 1, 10));
  EXPECT_EQ(state.doc.lastWord, 31);
  EXPECT_EQ(state.doc.audioBytes, 64);
  EXPECT_EQ(state.doc.dataBytes, 62);
}

TEST_F(Buffer, CutAtWordZeroKeepsWordZero) {
  load(16, 2, ramp(20));
  mark(0, 4, true, true);
  run("cut");
  EXPECT_EQ(store(), (Words{0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

// With an odd `lastWord` the cleared tail stays in the cut channel.
TEST_F(Buffer, StereoChannelCutMovesOnlyThatChannel) {
  load(16, 2, ramp(20));
  mark(4, 4, true, false);
  run("cut");
  EXPECT_EQ(state.copy.copyTag, CopyTag::Mono16);
  EXPECT_EQ(buffer(), (Words{4, 6, 8}));
  // Left words from 4 on come from 8 on; the last n words of the left channel become 0.
  EXPECT_EQ(store(), (Words{0, 1, 2, 3, 8, 5, 10, 7, 12, 9, 14, 11, 16, 13, 18, 15, 0, 17, 0, 19}));
  EXPECT_EQ(state.doc.lastWord, 19);
}

// A 16-bit mono document's words are consecutive samples: every word of the region moves.
TEST_F(Buffer, MonoCopyCutAndPastesTakeEveryWord) {
  load(16, 1, ramp(30));
  mark(10, 6, true, false);
  run("copy");
  EXPECT_EQ(state.copy.copyTag, CopyTag::Mono16);
  EXPECT_EQ(buffer(), ramp(7, 1, 10));

  mark(20, 4, true, false);
  run("paste");
  EXPECT_EQ(store()[20], 10);
  EXPECT_EQ(store()[24], 14);
  EXPECT_EQ(store()[25], 25);

  load(16, 1, ramp(30));
  mark(10, 6, true, false);
  run("cut");
  Words cut = ramp(10);
  for (int i = 16; i < 30; ++i) cut.push_back(static_cast<std::int16_t>(i));
  EXPECT_EQ(store(), cut);
  EXPECT_EQ(state.doc.audioBytes, 2 * 24);

  mark(10, 0, true, false);
  run("pasteinsert");
  EXPECT_EQ(store(), ramp(30));
  EXPECT_EQ(state.doc.audioBytes, 2 * 30);

  mark(0, 2, true, false);
  run("pastemix");
  EXPECT_EQ(store()[0], 0 + 10);
  EXPECT_EQ(store()[2], 2 + 12);
  EXPECT_EQ(store()[3], 3);
}

TEST_F(Buffer, EightBitStereoChannelCopyTakesItsBytes) {
  load(8, 2, Words{joinBytes(1, 2), joinBytes(3, 4), joinBytes(5, 6), joinBytes(7, 8)});
  mark(0, 4, false, true);
  run("copy");
  EXPECT_EQ(state.copy.copyTag, CopyTag::Mono8);
  EXPECT_EQ(buffer(), (Words{1, 3, 5}));
  EXPECT_EQ(state.copy.copyLength, 1);
  EXPECT_EQ(state.sel.selLength, 2);
}

// A buffer emptied after a copy (the generator empties it and keeps its length): paste over and
// paste mix stop at its end; paste insert leaves the words it has no data for 0.
TEST_F(Buffer, PastesStopAtTheBuffersEnd) {
  for (const char* word : {"paste", "pastemix"}) {
    load(16, 2, ramp(40, 1, 100));
    state.copy.words = {-1, -2};
    state.copy.copyTag = CopyTag::Stereo16;
    state.copy.copyLength = 8;
    mark(10, 8, true, true);
    run(word);
    Words expected = ramp(40, 1, 100);
    if (std::string(word) == "paste") {
      expected[10] = -1;
      expected[11] = -2;
    } else {
      expected[10] = 110 - 1;
      expected[11] = 111 - 2;
    }
    EXPECT_EQ(store(), expected) << word;
  }
  load(16, 2, ramp(20, 1, 100));
  mark(10, 8, true, true);
  run("pasteinsert");
  Words expected = ramp(10, 1, 100);
  for (const int w : {-1, -2, 0, 0, 0, 0, 0, 0, 0})
    expected.push_back(static_cast<std::int16_t>(w));
  for (int i = 11; i < 20; ++i) expected.push_back(static_cast<std::int16_t>(100 + i));
  EXPECT_EQ(store(), expected);
}

// Words added past the audio (into the silent half of a loaded file) become audio, so Save keeps
// them: the extent ends on a whole frame and the gap before them is silence.
TEST_F(Buffer, PasteOverPastTheAudioExtendsIt) {
  load(16, 2, ramp(40, 1, 1));
  state.doc.audioBytes = 2 * 20;
  state.copy.words = Words(9, 5);
  state.copy.copyTag = CopyTag::Stereo16;
  state.copy.copyLength = 8;
  mark(24, 8, true, true);
  run("paste");
  EXPECT_EQ(state.doc.audioBytes, 2 * 34);
  const Words audio = store();
  EXPECT_EQ(Words(audio.begin() + 20, audio.begin() + 24), Words(4, 0));
  EXPECT_EQ(Words(audio.begin() + 24, audio.begin() + 33), Words(9, 5));
  EXPECT_EQ(audio[33], 0);
}

// A region far past the document is limited to the store before a buffer is sized by it or a
// loop runs over it: the buffer holds at most the store, and a fade over 2^40 words ends at once.
TEST_F(Buffer, HugeRegionsAreLimitedToTheStore) {
  for (const char* word : {"copy", "cut", "fadein", "fadeout", "silence"}) {
    load(16, 2, ramp(100));
    mark(20, std::int64_t{1} << 40, true, true);
    run(word);
    EXPECT_LE(buffer().size(), 100U) << word;
    EXPECT_LE(state.sel.selLength, 100) << word;
  }
  load(8, 1, ramp(100));
  mark(std::int64_t{1} << 41, std::int64_t{1} << 41, true, false);
  run("cut");
  EXPECT_EQ(store(), ramp(100));
}

// A store that cannot grow ends the command with its message.
TEST_F(Buffer, RunningOutOfMemorySaysSo) {
  load(16, 2, ramp(100));
  state.copy.words = ramp(9);
  state.copy.copyTag = CopyTag::Stereo16;
  state.copy.copyLength = std::int64_t{1} << 46;
  mark(10, 8, true, true);
  prompts.answer(platform::Answer::Ok);
  EXPECT_EQ(run("pasteinsert"), EditOutcome::Failed);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"Out of memory"});
}

}  // namespace
}  // namespace kelvora::edit
