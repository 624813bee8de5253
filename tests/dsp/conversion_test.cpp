// The conversion panel's Apply on small documents built word by word: each option's words and
// format fields, the refused settings, undo, and that no conversion loses audio whatever the
// unit of `lastWord`.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "document/extent.h"
#include "document/undo.h"
#include "dsp/conversion.h"
#include "edit/edit_fixture.h"
#include "support/watching_loop.h"

namespace kelvora::dsp {
namespace {

using testing::Words;

class Convert : public testing::EditTest {
 protected:
  ConversionResult apply(Conversion option, const std::string& rate = "44100") {
    state.conversion.ticked = option;
    state.conversion.convertRate = rate;
    return applyConversion(state, services);
  }
  // The document as a WAV load leaves it: `lastWord` counts bytes, the store's second half is
  // silence past the audio, and `lengthSeconds` is cut to whole seconds.
  void loadAsWav(int bits, int channels, std::int32_t rate, const Words& audio) {
    load(bits, channels, audio);
    Document& doc = state.doc;
    doc.sampleRate = rate;
    doc.lastWord = 2 * static_cast<std::int64_t>(audio.size());
    doc.samples.resize(doc.lastWord);
    const int bytesPerFrame = bits / 8 * channels;
    doc.lengthSeconds = std::floor(static_cast<float>(doc.audioBytes / bytesPerFrame) / rate);
  }
};

struct Case {
  const char* what;
  int bits, channels;
  Words in;
  Conversion option;
  Words out;
  std::int64_t audioBytes;  // the extent afterwards
  int bitsAfter, channelsAfter;
};

class ConversionCases : public Convert, public ::testing::WithParamInterface<Case> {};

TEST_P(ConversionCases, RewriteTheWordsAndTheFormat) {
  const Case& c = GetParam();
  load(c.bits, c.channels, c.in);
  state.doc.lengthSeconds = 0;  // the formulas over the length hold none of the audio
  EXPECT_EQ(apply(c.option), ConversionResult::Done) << c.what;
  EXPECT_EQ(store(), c.out) << c.what;
  EXPECT_EQ(state.doc.lastWord, static_cast<std::int64_t>(c.out.size()) - 1) << c.what;
  EXPECT_EQ(state.doc.audioBytes, c.audioBytes) << c.what;
  EXPECT_EQ(state.doc.bitsPerSample, c.bitsAfter) << c.what;
  EXPECT_EQ(state.doc.channels, c.channelsAfter) << c.what;
  EXPECT_EQ(windowCaption(state), "Kelvora*") << c.what;
  EXPECT_TRUE(state.doc.modified) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Options, ConversionCases,
    ::testing::Values(
        Case{"swap exchanges left and right of each frame",
             16,
             2,
             {1, 2, 3, 4},
             Conversion::Swap,
             {2, 1, 4, 3},
             8,
             16,
             2},
        Case{"8-bit swap exchanges the bytes",
             8,
             2,
             {joinBytes(200, 10)},
             Conversion::Swap,
             {joinBytes(10, 200)},
             2,
             8,
             2},
        Case{"swap leaves mono alone", 16, 1, {1, 2, 3}, Conversion::Swap, {1, 2, 3}, 6, 16, 1},
        Case{"reverse keeps the channels on their sides",
             16,
             2,
             {1, 2, 3, 4},
             Conversion::Reverse,
             {3, 4, 1, 2},
             8,
             16,
             2},
        Case{"reverse of mono", 16, 1, {1, 2, 3}, Conversion::Reverse, {3, 2, 1}, 6, 16, 1},
        Case{"8-bit mono reverses the samples inside the words too",
             8,
             1,
             {joinBytes(2, 1), joinBytes(4, 3)},
             Conversion::Reverse,
             {joinBytes(3, 4), joinBytes(1, 2)},
             4,
             8,
             1},
        Case{"invert keeps -32768",
             16,
             2,
             {100, -32768, 32767, 0},
             Conversion::Invert,
             {-100, -32768, -32767, 0},
             8,
             16,
             2},
        Case{"8-bit invert turns each sample about 128",
             8,
             2,
             {joinBytes(128, 200), joinBytes(0, 1)},
             Conversion::Invert,
             {joinBytes(128, 56), joinBytes(0, 255)},
             4,
             8,
             2},
        Case{"stereo to mono averages each frame",
             16,
             2,
             {10, 20, 31, 40, 50, 60},
             Conversion::Channels,
             {15, 36, 55},
             6,
             16,
             1},
        Case{"stereo to mono limits the mean to 32760",
             16,
             2,
             {32767, 32767, -32768, -32768},
             Conversion::Channels,
             {32760, -32760},
             4,
             16,
             1},
        Case{"mono to stereo doubles each sample",
             16,
             1,
             {5, -7},
             Conversion::Channels,
             {5, 5, -7, -7, 0},
             8,
             16,
             2},
        Case{"8-bit stereo to mono mixes both channels",
             8,
             2,
             {joinBytes(200, 100), joinBytes(0, 255), joinBytes(128, 128)},
             Conversion::Channels,
             {joinBytes(128, 150), joinBytes(128, 128)},
             3,
             8,
             1},
        Case{"8-bit mono to stereo",
             8,
             1,
             {joinBytes(20, 10)},
             Conversion::Channels,
             {joinBytes(10, 10), joinBytes(20, 20)},
             4,
             8,
             2},
        // The byte of a sample: 0 -> 128, -256 -> 127, 32767 -> 255, -32768 -> 0.
        Case{"16 to 8 stereo, left into the low byte",
             16,
             2,
             {0, -256, 32767, -32768},
             Conversion::Bits,
             {joinBytes(127, 128), joinBytes(0, 255)},
             4,
             8,
             2},
        Case{"16 to 8 mono, the odd last sample beside silence",
             16,
             1,
             {0, -256, 32767},
             Conversion::Bits,
             {joinBytes(127, 128), joinBytes(128, 255)},
             3,
             8,
             1},
        // The sample of a byte: 129 -> 256, 255 -> 32512, 0 -> -32512; a frame of zero bytes is
        // two full-scale negative samples like any other.
        Case{"8 to 16 stereo",
             8,
             2,
             {joinBytes(255, 128), joinBytes(0, 129), 0},
             Conversion::Bits,
             {0, 32512, 256, -32512, -32512, -32512},
             12,
             16,
             2},
        Case{"8 to 16 mono has no zero-word exception",
             8,
             1,
             {0},
             Conversion::Bits,
             {-32512, -32512},
             4,
             16,
             1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Convert, RateHalfStepInterpolatesBetweenFrames) {
  load(16, 2, {0, 10, 3, 20});
  state.doc.sampleRate = 22050;
  state.doc.lengthSeconds = 0;
  EXPECT_EQ(apply(Conversion::Rate, "44100"), ConversionResult::Done);
  // Left 0, 3 gives 0, 2, 3 (1.5 rounds to 2); the last frame leads into the silence after it.
  EXPECT_EQ(store(), (Words{0, 10, 2, 15, 3, 20, 1, 10}));
  EXPECT_EQ(state.doc.sampleRate, 44100);
  EXPECT_EQ(state.doc.audioBytes, 16);
}

// A mono document's words are one channel: each new sample lies between its two neighbours.
TEST_F(Convert, MonoRateInterpolatesAlongItsOneChannel) {
  load(16, 1, {0, 10, 20, 30, 40, 50});
  state.doc.sampleRate = 1000;
  state.doc.lengthSeconds = 0;
  EXPECT_EQ(apply(Conversion::Rate, "2000"), ConversionResult::Done);
  EXPECT_EQ(store(), (Words{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 25}));
  EXPECT_EQ(state.doc.audioBytes, 24);
}

TEST_F(Convert, RateTextSetsTheRateAndTheLabels) {
  load(16, 2, testing::ramp(400));
  EXPECT_EQ(apply(Conversion::Rate, "22025"), ConversionResult::Done);
  EXPECT_EQ(state.doc.sampleRate, 22025);
  EXPECT_EQ(state.conversion.presentRate, "22025");
  EXPECT_EQ(state.texts.sampRate, "22025");
  EXPECT_EQ(state.view.viewStart, 0);
}

TEST_F(Convert, RateTextsOutsideWholeHzFrom1000To192000AreRefused) {
  for (const char* text : {"", "0", "abc", "999", "192001", "44100.5", "-44100", "44100x"}) {
    load(16, 2, {1, 2, 3, 4});
    state.texts.caption = "Kelvora";
    state.doc.modified = false;
    EXPECT_EQ(apply(Conversion::Rate, text), ConversionResult::Refused) << text;
    EXPECT_EQ(prompts.messages().back(), kInvalidSettings) << text;
    EXPECT_EQ(store(), (Words{1, 2, 3, 4})) << text;
    EXPECT_EQ(state.doc.sampleRate, 44100) << text;
    EXPECT_EQ(windowCaption(state), "Kelvora") << text;
    EXPECT_FALSE(state.doc.modified) << text;
  }
  for (const char* text : {"1000", " 192000 ", "48000.0"})
    EXPECT_TRUE(parseRate(text).has_value()) << text;
}

TEST_F(Convert, RateOfEightBitSaysSoAndStillMarksTheDocument) {
  load(8, 2, {joinBytes(1, 2), joinBytes(3, 4)});
  EXPECT_EQ(apply(Conversion::Rate, "22050"), ConversionResult::Refused);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{kCannotConvert8Bit});
  EXPECT_EQ(store(), (Words{joinBytes(1, 2), joinBytes(3, 4)}));
  EXPECT_EQ(windowCaption(state), "Kelvora*");
}

TEST_F(Convert, ReverseOfALoadedStoreKeepsTheAudioAtTheStart) {
  loadAsWav(16, 2, 44100, {1, 2, 3, 4});
  apply(Conversion::Reverse);
  EXPECT_EQ(store(), (Words{3, 4, 1, 2, 0, 0, 0, 0, 0}));
}

TEST_F(Convert, LabelsNameTheNextConversion) {
  load(16, 2, testing::ramp(8));
  apply(Conversion::Channels);
  EXPECT_EQ(state.texts.convChannel, "Convert Mono to Stereo");
  EXPECT_EQ(state.texts.channels, "Mono");
  apply(Conversion::Bits);
  EXPECT_EQ(state.texts.convBits, "Convert 8 bit to 16 bit");
  EXPECT_EQ(state.texts.bitRate, "8 BITS");
  apply(Conversion::Channels);
  EXPECT_EQ(state.texts.convChannel, "Convert Stereo to Mono");
  EXPECT_EQ(state.texts.channels, "Stereo");
  apply(Conversion::Bits);
  EXPECT_EQ(state.texts.convBits, "Convert 16 bit to 8 bit");
  EXPECT_EQ(state.texts.bitRate, "16 BITS");
}

TEST(ConversionPanel, ClickingAnOptionClearsTheOthers) {
  ConversionPanel panel;
  clickOption(panel, Conversion::Reverse, true);
  clickOption(panel, Conversion::Invert, true);
  EXPECT_EQ(panel.ticked, Conversion::Invert);
  clickOption(panel, Conversion::Swap, false);
  EXPECT_EQ(panel.ticked, std::nullopt);
}

// 10.5 s of audio in a store dimensioned as a WAV load does, with `lengthSeconds` cut to 10:
// every conversion keeps all 10.5 s, and the last frame still holds audio.
struct KeepCase {
  const char* what;
  int bits, channels;
  Conversion option;
  std::string rate;
};

class KeepsTheAudio : public Convert, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepsTheAudio, TenAndAHalfSecondsStayTenAndAHalf) {
  const KeepCase& c = GetParam();
  constexpr std::int32_t kRate = 8000;
  const std::int64_t frames = kRate * 21 / 2;
  const std::int64_t bytes = frames * c.bits / 8 * c.channels;
  Words audio(static_cast<std::size_t>((bytes + 1) / 2), c.bits == 8 ? joinBytes(200, 200) : 3000);
  loadAsWav(c.bits, c.channels, kRate, audio);
  ASSERT_EQ(state.doc.lengthSeconds, 10.0f);
  apply(c.option, c.rate);
  const auto seconds = document::extentSeconds(state.doc);
  ASSERT_TRUE(seconds.has_value()) << c.what;
  EXPECT_FLOAT_EQ(*seconds, 10.5f) << c.what;
  const Document& doc = state.doc;
  ASSERT_GE(doc.lastWord + 1, doc.audioWords()) << c.what;
  const std::int16_t lastAudio = doc.samples[static_cast<std::size_t>(doc.audioWords() - 2)];
  EXPECT_NE(lastAudio, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, KeepsTheAudio,
    ::testing::Values(KeepCase{"rate up", 16, 2, Conversion::Rate, "44100"},
                      KeepCase{"rate down", 16, 2, Conversion::Rate, "6000"},
                      KeepCase{"rate of mono", 16, 1, Conversion::Rate, "16000"},
                      KeepCase{"stereo to mono", 16, 2, Conversion::Channels, ""},
                      KeepCase{"mono to stereo", 16, 1, Conversion::Channels, ""},
                      KeepCase{"16 to 8 stereo", 16, 2, Conversion::Bits, ""},
                      KeepCase{"16 to 8 mono", 16, 1, Conversion::Bits, ""},
                      KeepCase{"8 to 16 stereo", 8, 2, Conversion::Bits, ""},
                      KeepCase{"8 to 16 mono", 8, 1, Conversion::Bits, ""},
                      KeepCase{"8-bit stereo to mono", 8, 2, Conversion::Channels, ""},
                      KeepCase{"8-bit mono to stereo", 8, 1, Conversion::Channels, ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Undo after each conversion that takes a snapshot brings back the samples, `lastWord` and the
// format the samples were in: stereo samples labelled mono would play as noise.
class UndoesTheConversion : public Convert,
                            public ::testing::WithParamInterface<std::pair<Conversion, int>> {};

TEST_P(UndoesTheConversion, UndoRestoresTheSamples) {
  const auto [option, bits] = GetParam();
  enableUndo();
  const Words before = testing::ramp(64, 300, -9000);
  load(bits, 2, before);
  state.copy.words = {7, 8, 9};
  apply(option);
  EXPECT_NE(store(), before);
  ASSERT_EQ(document::undo(state, services), document::UndoResult::Restored);
  EXPECT_EQ(store(), before);
  EXPECT_EQ(state.doc.lastWord, 63);
  EXPECT_EQ(state.doc.bitsPerSample, bits);
  EXPECT_EQ(state.doc.channels, 2);
  if (option == Conversion::Channels || option == Conversion::Bits) {
    EXPECT_EQ(state.texts.channels, "Stereo");
    EXPECT_EQ(state.texts.bitRate, std::to_string(bits) + " BITS");
  }
  EXPECT_EQ(state.copy.words, (Words{7, 8, 9}));
}

INSTANTIATE_TEST_SUITE_P(
    Snapshots, UndoesTheConversion,
    ::testing::Values(std::pair{Conversion::Channels, 16}, std::pair{Conversion::Channels, 8},
                      std::pair{Conversion::Reverse, 16}, std::pair{Conversion::Invert, 16},
                      std::pair{Conversion::Bits, 16}, std::pair{Conversion::Bits, 8}));

TEST_F(Convert, YieldsBetweenBlocksNotPerFrame) {
  testing::WatchingLoop watching;
  platform::Services paced{prompts, watching};
  load(16, 2, Words(400000, 5));
  state.conversion.ticked = Conversion::Invert;
  applyConversion(state, paced);
  // The frame's two yields, and at most one per block of thousands of frames.
  EXPECT_GE(watching.yields, 2);
  EXPECT_LE(watching.yields, 2 + 400000 / 16384 + 1);
  EXPECT_FALSE(state.waitPanelVisible);
}

// A conversion that shrinks the audio in place, on a load long enough for a mapped store: the
// audio words are the small document's, every word past them is zero, and so is every word a
// later growth of the store brings back (none of the old audio shows through).
TEST_F(Convert, InPlaceConversionsOfALongLoadLeaveOnlyZeroPastTheAudio) {
  struct Row {
    Conversion option;
    int bits, channels;
  };
  constexpr std::size_t kWords = 3'000'000;
  Words audio(kWords);
  for (std::size_t i = 0; i < kWords; ++i)
    audio[i] = static_cast<std::int16_t>(i * 7919 % 60001 - 30000);
  for (const Row& row : {Row{Conversion::Channels, 16, 2}, Row{Conversion::Channels, 8, 2},
                         Row{Conversion::Bits, 16, 2}, Row{Conversion::Bits, 16, 1}}) {
    loadAsWav(row.bits, row.channels, 8000, audio);
    ASSERT_EQ(apply(row.option), ConversionResult::Done);
    const Document& doc = state.doc;
    const auto audioWords = static_cast<std::size_t>((doc.audioBytes + 1) / 2);
    const Words converted(doc.samples.begin(), doc.samples.begin() + audioWords);
    // The same conversion of the audio alone.
    load(row.bits, row.channels, audio);
    state.doc.lengthSeconds = 0;
    ASSERT_EQ(apply(row.option), ConversionResult::Done);
    const Words small = store();
    ASSERT_GE(small.size(), audioWords);
    EXPECT_TRUE(converted == Words(small.begin(), small.begin() + audioWords))
        << static_cast<int>(row.option) << " " << row.bits << " " << row.channels;
    loadAsWav(row.bits, row.channels, 8000, audio);
    apply(row.option);
    SampleStore& words = state.doc.samples;
    const std::size_t size = words.size();
    words.resize(static_cast<std::int64_t>(2 * kWords));
    EXPECT_TRUE(
        std::all_of(words.begin() + audioWords, words.end(), [](std::int16_t w) { return w == 0; }))
        << static_cast<int>(row.option) << " " << row.bits << " " << row.channels << " " << size;
  }
}

// A conversion whose store cannot grow stops, says so and tells its caller, who must not save
// the document as if it were converted. The store's growth is refused by a limit on the address
// space just above what the process holds (AddressSanitizer's shadow memory cannot live under
// such a limit, so its build leaves this case out).
TEST_F(Convert, ARateConversionThatRunsOutOfMemorySaysSoAndFails) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit and a sanitizer's shadow memory do not mix";
#else
  // Three minutes of 44100 Hz stereo, 31 MB; at 192000 Hz it needs 135 MB more.
  Words audio(3 * 60 * 44100 * 2);
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::int16_t>(i % 2000);
  loadAsWav(16, 2, 44100, audio);
  long pages = 0;
  {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
    std::fclose(statm);
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
  prompts.answer(platform::Answer::Ok);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const ConversionResult result = apply(Conversion::Rate, "192000");
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_EQ(result, ConversionResult::OutOfMemory);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"Out of memory"});
#endif
}

}  // namespace
}  // namespace kelvora::dsp
