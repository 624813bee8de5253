// The effects window's commands and the chain on the play buffer, on the null device with a
// manual clock: records read from the texts, the limits of OK and the slider releases, presets,
// and applying the chain while a WAV plays, while it is paused and from Play.

#include "audio/effects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/player.h"
#include "platform/sound/null_sound_device.h"
#include "signals.h"
#include "support/scripted_prompts.h"

namespace kelvora {
namespace {

using platform::NullSoundDevice;

constexpr int kEq = 0, kChorus = 1, kDistortion = 2, kGargle = 3, kWaves = 4, kCompressor = 5,
              kFlanger = 6;

TEST(EffectRecords, StartTextsGiveTheStartRecords) {
  const EffectsState start;
  for (int e = 0; e < kEffectCount; ++e) {
    const auto record = audio::effectRecord(start, e);
    ASSERT_TRUE(record) << e;
    const auto expected = fx::defaultParams(e);
    for (std::size_t f = 0; f < fx::paramFields(e).size(); ++f)
      EXPECT_FLOAT_EQ(static_cast<float>(fx::fieldValue(*record, static_cast<int>(f))),
                      static_cast<float>(fx::fieldValue(expected, static_cast<int>(f))))
          << fx::shortName(e) << " " << fx::paramFields(e)[f].key;
    EXPECT_EQ(fx::validate(*record), "") << e;
  }
}

TEST(EffectRecords, TextsAreReadAsTheirFieldsHoldThem) {
  EffectsState s;
  s.texts[kChorus][4] = "2.5";  // phase: a whole field, half to even
  s.texts[kChorus][0] = "7.25";
  s.sine[kChorusShape] = false;
  s.texts[kWaves][3] = "1000.5";  // reverb texts are whole numbers
  s.texts[kWaves][1] = "500";
  const auto chorus = std::get<fx::ChorusParams>(*audio::effectRecord(s, kChorus));
  EXPECT_EQ(chorus.phase, 2);
  EXPECT_FLOAT_EQ(chorus.delay, 7.25f);
  EXPECT_EQ(chorus.waveform, fx::kTriangle);
  const auto reverb = std::get<fx::ReverbParams>(*audio::effectRecord(s, kWaves));
  EXPECT_FLOAT_EQ(reverb.reverbTime, 1000);
  EXPECT_FLOAT_EQ(reverb.hfRatio, 0.5f);
  for (const char* bad : {"", "abc", "12x", "1e999", "--3"}) {
    s.texts[kDistortion][0] = bad;
    EXPECT_FALSE(audio::effectRecord(s, kDistortion)) << bad;
  }
}

TEST(EffectSpecs, TheBatchToolsEffectsReachTheWindowsBoxesAsTheyWereGiven) {
  const char* specs[] = {"eq:center=1000,gain=-6.5,bandwidth=12",
                         "chorus:waveform=0,phase=4,delay=7.5",
                         "distortion",
                         "gargle:rate=20,waveform=0",
                         "reverb:ingain=-3,mix=-10,time=1500,hfratio=0.5",
                         "compressor:attack=0.5,ratio=4",
                         "flanger:frequency=0.25,wetdry=0"};
  for (const char* text : specs) {
    std::string error;
    const auto spec = audio::parseEffectSpec(text, error);
    ASSERT_TRUE(spec) << text << ": " << error;
    EffectsState s;
    audio::setEffectTexts(s, *spec);
    EXPECT_TRUE(s.enabled[spec->effect]) << text;
    const auto record = audio::effectRecord(s, spec->effect);
    ASSERT_TRUE(record) << text;
    for (std::size_t f = 0; f < fx::paramFields(spec->effect).size(); ++f)
      EXPECT_FLOAT_EQ(static_cast<float>(fx::fieldValue(*record, static_cast<int>(f))),
                      static_cast<float>(fx::fieldValue(spec->params, static_cast<int>(f))))
          << text << " " << fx::paramFields(spec->effect)[f].key;
  }
  std::string error;
  for (const char* bad : {"echo", "eq:centre=1", "eq:center", "eq:center=x", "eq:", ":gain=1"})
    EXPECT_FALSE(audio::parseEffectSpec(bad, error)) << bad;
}

// A value is held to its field's range on its text, before it is converted: a whole field would
// otherwise take 3e9 as an int32 that cannot hold it.
TEST(EffectSpecs, ValuesOutsideTheirRangesAreRefusedBeforeConversion) {
  struct Row {
    const char* text;
    const char* error;  // empty when accepted
  };
  const Row rows[] = {
      {"gargle:rate=3e9", "The gargle rate: 3e9 is outside 1 to 1000."},
      {"gargle:rate=-3e9", "The gargle rate: -3e9 is outside 1 to 1000."},
      {"gargle:rate=1000", ""},
      {"gargle:rate=1e999", "The gargle rate: \"1e999\" is not a number."},
      {"chorus:feedback=nan", "The chorus feedback: \"nan\" is not a number."},
      {"chorus:feedback=-100", ""},
      {"flanger:feedback=100", ""},
      {"flanger:feedback=100.5", "The flanger feedback: 100.5 is outside -100 to 100."},
      {"eq:gain=inf", "The eq gain: \"inf\" is not a number."},
      {"reverb:hfratio=1", "The reverb hfratio: 1 is outside 0.001 to 0.999."},
      {"compressor:attack=0", "The compressor attack: 0 is outside 0.01 to 500."},
      {"chorus:phase=3.6", ""},
  };
  for (const Row& r : rows) {
    std::string error;
    const auto spec = audio::parseEffectSpec(r.text, error);
    EXPECT_EQ(spec.has_value(), *r.error == '\0') << r.text;
    EXPECT_EQ(error, r.error) << r.text;
    if (spec) {
      EXPECT_EQ(fx::validate(spec->params), "") << r.text;
    }
  }
}

TEST(EffectsWindow, OkHoldsItsTextsAndLeavesTheOthersAsTyped) {
  EffectsState s;
  s.texts[kCompressor][3] = "0";     // Attack
  s.texts[kDistortion][0] = "150";   // Edge
  s.texts[kEq][0] = "20000.4";       // Center
  s.texts[kWaves][1] = "0";          // High Freq.
  s.texts[kCompressor][4] = "12.5";  // Release: rounds half to even, then held at 50
  s.texts[kChorus][0] = "50";        // Chorus Delay: held only by its slider's release
  s.texts[kFlanger][1] = "9";        // Flanger: never held
  s.texts[kEq][1] = "abc";           // does not convert: left as typed
  audio::effectsOk(s);
  EXPECT_EQ(s.texts[kCompressor][3], "1");
  EXPECT_EQ(s.texts[kDistortion][0], "100");
  EXPECT_EQ(s.texts[kEq][0], "16000");
  EXPECT_EQ(s.texts[kWaves][1], "1");
  EXPECT_EQ(s.texts[kCompressor][4], "50");
  EXPECT_EQ(s.texts[kChorus][0], "50");
  EXPECT_EQ(s.texts[kFlanger][1], "9");
  EXPECT_EQ(s.texts[kEq][1], "abc");
  EXPECT_EQ(s.effectCommand, "go");
  audio::sliderReleased(s, kChorus, 0);
  EXPECT_EQ(s.texts[kChorus][0], "20");
}

TEST(EffectsWindow, SlidersWriteTheirFormulas) {
  struct Row {
    int effect, control;
    double y;
    const char* text;
  };
  const Row rows[] = {{kEq, 0, 0, "80"},      {kEq, 0, 100, "16080"},     {kEq, 1, 50, "0"},
                      {kEq, 2, 33, "11"},     {kChorus, 2, 0, "-100"},    {kChorus, 4, 99, "3"},
                      {kChorus, 5, 37, "3"},  {kGargle, 0, 19, "190"},    {kWaves, 0, 100, "-96"},
                      {kWaves, 1, 23, "769"}, {kCompressor, 3, 100, "0"}, {kCompressor, 5, 0, "0"},
                      {kFlanger, 0, 30, "7"}, {kFlanger, 3, 25, "50"}};
  for (const auto& r : rows)
    EXPECT_EQ(audio::sliderText(r.effect, r.control, r.y), r.text)
        << r.effect << "/" << r.control << " at " << r.y;
}

// Whatever a slider writes at either end of its track, once its release and OK have held what
// they hold, makes a record the effect accepts: the knob never reaches " DirectX error!".
TEST(EffectsWindow, EverySlidersEndsGiveARecordTheEffectAccepts) {
  for (int e = 0; e < kEffectCount; ++e) {
    const auto& controls = effectPanels()[e].controls;
    for (int k = 0; k < static_cast<int>(controls.size()); ++k)
      for (const double y : {0.0, 100.0}) {
        EffectsState s;
        s.texts[e][k] = audio::sliderText(e, k, y);
        audio::sliderReleased(s, e, k);
        audio::effectsOk(s);
        const auto record = audio::effectRecord(s, e);
        ASSERT_TRUE(record);
        EXPECT_EQ(fx::validate(*record), "")
            << effectPanels()[e].label << " " << controls[k].label << " at " << y;
      }
  }
}

TEST(EffectsWindow, PresetsAndCancel) {
  EffectsState s;
  audio::setNoiseReduction(s, true);
  audio::setBassBoost(s, true);
  EXPECT_FALSE(s.noiseReduction);
  EXPECT_EQ(s.texts[kEq][0], "80");
  EXPECT_EQ(s.texts[kEq][1], "14");
  EXPECT_EQ(s.texts[kEq][2], "12");  // left by Noise Reduction
  audio::setBassBoost(s, false);
  EXPECT_EQ(s.texts[kEq][0], "80");
  s.enabled.fill(true);
  s.fxTimerOn = true;
  audio::effectsCancel(s);
  EXPECT_EQ(s.enabled, (std::array<bool, kEffectCount>{}));
  EXPECT_FALSE(s.fxTimerOn);
}

struct Rig {
  Rig() {
    Document& doc = state.doc;
    const auto words = testing::sineWords(16, 2, 44100, 1000, 5.0, 0.25);
    doc.bitsPerSample = 16;
    doc.channels = 2;
    doc.sampleRate = 44100;
    doc.audioBytes = static_cast<std::int64_t>(words.size()) * 2;
    doc.lastWord = doc.audioBytes;
    doc.dataBytes = doc.audioBytes;
    doc.samples.dimension(doc.lastWord);
    std::copy(words.begin(), words.end(), doc.samples.data());
    doc.lengthSeconds = 5;
    doc.fileKind = "wav";
    resetView(state);
    state.view.spanMs = 5000;
  }
  double levelDb(double ms) {
    std::vector<float> out;
    device.advanceMs(ms, &out);
    const auto frames = static_cast<std::int64_t>(out.size() / 2);
    return 20 * std::log10(testing::measure(out, 0, frames / 4, frames, 44100).rms + 1e-12);
  }
  void tick() { audio::effectsTick(state, player.playBuffer(), services); }

  NullSoundDevice device{NullSoundDevice::Clock::Manual, 44100};
  platform::NullMediaLayer media;
  audio::Player player{device, media};
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
};

TEST(EffectChain, PlayAppliesTheTickedEffectsAndOkDuringPlayPausesAndResumes) {
  Rig rig;
  EffectsState& fxs = rig.state.effects;
  fxs.enabled[kEq] = true;
  fxs.texts[kEq] = {"1000", "6", "12"};
  ASSERT_TRUE(rig.player.play(rig.state, rig.services));
  const double boosted = rig.levelDb(300);
  EXPECT_NEAR(boosted, 20 * std::log10(0.25 / std::sqrt(2.0)) + 6, 0.5);

  // OK with chorus and reverb while it plays: it goes on from where it was, with them.
  fxs.enabled = {false, true, false, false, true, false, false};
  audio::effectsOk(fxs);
  const std::int64_t before = rig.player.playBuffer()->position();
  rig.tick();
  EXPECT_EQ(fxs.effectCommand, "");
  EXPECT_TRUE(rig.prompts.messages().empty());
  EXPECT_NE(rig.player.playBuffer()->status(), 0);
  EXPECT_TRUE(rig.state.playback.timerOn);
  EXPECT_FALSE(rig.state.playback.paused);
  EXPECT_GE(rig.player.playBuffer()->position(), before);
  EXPECT_LT(rig.levelDb(300), boosted - 3);  // the reverb's −24 dB input gain, not the boost

  // No effect ticked: OK takes the chain off within one tick.
  fxs.enabled.fill(false);
  audio::effectsOk(fxs);
  rig.tick();
  EXPECT_NEAR(rig.levelDb(300), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.1);
}

TEST(EffectChain, ApplyingWhilePausedResumesPlay) {
  Rig rig;
  ASSERT_TRUE(rig.player.play(rig.state, rig.services));
  rig.device.advanceMs(200);
  rig.player.pause(rig.state, rig.services);
  ASSERT_TRUE(rig.state.playback.paused);
  rig.state.effects.enabled[kGargle] = true;
  audio::effectsOk(rig.state.effects);
  rig.tick();
  EXPECT_FALSE(rig.state.playback.paused);
  EXPECT_NE(rig.player.playBuffer()->status(), 0);
}

TEST(EffectChain, APausedMp3IsNotResumedThroughTheOldPlayBuffer) {
  Rig rig;
  ASSERT_TRUE(rig.player.play(rig.state, rig.services));
  rig.player.stop(rig.state, rig.services);
  // An MP3 opened since and paused: the play buffer still holds the WAV that played before.
  rig.state.doc.fileKind = "mp3";
  rig.state.playback.paused = true;
  rig.state.effects.enabled[kEq] = true;
  audio::effectsOk(rig.state.effects);
  rig.tick();
  EXPECT_EQ(rig.player.playBuffer()->status(), 0);
  EXPECT_TRUE(rig.state.playback.paused);
  EXPECT_FALSE(rig.state.playback.timerOn);
}

TEST(EffectChain, RefusedRecordShowsDirectXErrorAndKeepsWhatIsAttached) {
  Rig rig;
  ASSERT_TRUE(rig.player.play(rig.state, rig.services));
  EffectsState& fxs = rig.state.effects;
  fxs.enabled[kEq] = true;
  fxs.enabled[kChorus] = true;
  fxs.texts[kEq] = {"1000", "-15", "12"};
  fxs.texts[kChorus][0] = "50";  // typed, not yet held by a release of its slider
  audio::effectsOk(fxs);
  rig.tick();
  EXPECT_EQ(rig.prompts.messages(), std::vector<std::string>{" DirectX error!"});
  EXPECT_EQ(fxs.effectCommand, "");
  // The sequence ended there: play stays paused until Play resumes it, and the equaliser's
  // record went in before the chorus was refused
  EXPECT_TRUE(rig.state.playback.paused);
  EXPECT_EQ(rig.player.playBuffer()->status(), 0);
  ASSERT_TRUE(rig.player.play(rig.state, rig.services));
  // (the chorus, attached with its start record, cannot undo a 15 dB cut).
  EXPECT_LT(rig.levelDb(300), 20 * std::log10(0.25 / std::sqrt(2.0)) - 10);

  fxs.texts[kChorus][0] = "4";
  fxs.texts[kGargle][0] = "x";
  fxs.enabled[kGargle] = true;
  audio::effectsOk(fxs);
  rig.tick();
  EXPECT_EQ(rig.prompts.messages().size(), 2u);  // a text that does not convert
}

TEST(EffectChain, ALongDocumentsSecondBufferCarriesTheChainToo) {
  Rig rig;
  Document& doc = rig.state.doc;
  doc.lengthSeconds = 290;  // past one buffer's 50,000,000 bytes
  doc.audioBytes = doc.dataBytes = doc.lastWord = 290 * 44100 * 4;
  doc.samples.dimension(doc.lastWord);
  rig.state.effects.enabled[kEq] = true;
  ASSERT_TRUE(rig.player.play(rig.state, rig.services));
  ASSERT_TRUE(doc.largeFile);
  ASSERT_NE(rig.player.playBuffer2(), nullptr);
  // Only a buffer with an equaliser in its chain takes an equaliser's record.
  EXPECT_TRUE(rig.player.playBuffer2()->setEffectParams(0, fx::EqParams{}).ok());
  EXPECT_TRUE(rig.player.playBuffer()->setEffectParams(0, fx::EqParams{}).ok());
}

TEST(EffectChain, NoPlayBufferYetIsNoError) {
  AppState state;
  state.effects.enabled[kEq] = true;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  EXPECT_TRUE(audio::applyEffects(state, nullptr, services));
  EXPECT_TRUE(prompts.messages().empty());
}

}  // namespace
}  // namespace kelvora
