// convert, echo, encrypt and decrypt: open IN, the panel's Apply, save OUT; a refused setting
// writes nothing.

#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/cli/file_commands.h"
#include "app/cli/open_save.h"
#include "app/cli/usage.h"
#include "dsp/cipher.h"
#include "dsp/conversion.h"
#include "dsp/echo.h"
#include "platform/random.h"

namespace kelvora::cli {

namespace {

// One conversion of the panel's six; the text after --rate goes to the rate box as typed.
struct ConvertOptions : InOut {
  // Kept as text and handed to the rate box unchanged; bits stays empty unless --bits is given.
  std::optional<std::string> rate;
  bool mono = false, stereo = false, swap = false, reverse = false, invert = false;
  std::optional<int> bits;
};

// The panel's option for the request, or nothing (said on stderr) when the document is already
// in the format asked for: the channel and bit options convert either way.
std::optional<Conversion> conversionFor(const Document& doc, const ConvertOptions& o) {
  // The checks run in a fixed order: channels, bits, rate, swap, reverse. Since require_option(1)
  // leaves exactly one option set, reaching the end means --invert.
  if (o.mono || o.stereo) {
    // Asking for the channel count the document already has, e.g. --stereo on a 2-channel file, is
    // refused here, and convert returns false.
    if (doc.channels == (o.stereo ? 2 : 1)) {
      std::cerr << "The waveform is already " << (o.stereo ? "stereo" : "mono") << ".\n";
      return std::nullopt;
    }
    return Conversion::Channels;
  }
  // Bits, like channels, is refused only when it matches the current depth, e.g. --bits 16 on a
  // 16-bit file.
  if (o.bits) {
    if (doc.bitsPerSample == *o.bits) {
      std::cerr << "The waveform is already " << *o.bits << " bit.\n";
      return std::nullopt;
    }
    return Conversion::Bits;
  }
  // Rate has no same-value check, so a rate equal to the current one still goes to Apply.
  if (o.rate) return Conversion::Rate;
  if (o.swap) return Conversion::Swap;
  if (o.reverse) return Conversion::Reverse;
  return Conversion::Invert;
}

// The conversion panel's Apply with the one option ticked.
bool convert(AppState& state, platform::Services& services, const ConvertOptions& o) {
  const auto option = conversionFor(state.doc, o);
  if (!option) return false;
  // The ticked option and, for a rate, the typed text are set on the panel state that
  // applyConversion reads.
  state.conversion.ticked = option;
  if (o.rate) state.conversion.convertRate = *o.rate;
  const dsp::ConversionResult result = dsp::applyConversion(state, services);
  if (result == dsp::ConversionResult::OutOfMemory) {
    printReason(kNoMemoryReason);
    return false;
  }
  // The reason is picked by depth alone: an 8-bit document gets the hint to convert to 16 bit, and
  // any other depth gets the whole-Hz rate range built from kMinRate and kMaxRate.
  if (result == dsp::ConversionResult::Refused) {
    printReason(state.doc.bitsPerSample == 8 ? "Convert it to 16 bit first (--bits 16)."
                                             : "The rate must be a whole number of Hz from " +
                                                   std::to_string(dsp::kMinRate) + " to " +
                                                   std::to_string(dsp::kMaxRate) + ".");
    return false;
  }
  return true;
}

struct EchoOptions : InOut {
  double amp = 0;
  double dist = 0;
  bool cross = false, backwards = false;
};

// The echo panel's Apply. Only 16-bit stereo is echoed: the window's offer to convert is
// answered No here, so the user converts first and knows it.
bool echo(AppState& state, platform::Services& services, const EchoOptions& o) {
  // Each value passes through limitEchoValue for its knob before it is stored on the panel state
  // that applyEcho reads.
  state.echo.echoAmp = dsp::limitEchoValue(dsp::EchoKnob::Amplitude, o.amp);
  state.echo.echoDist = dsp::limitEchoValue(dsp::EchoKnob::Distance, o.dist);
  state.echo.echoCross = o.cross;
  state.echo.echoBack = o.backwards;
  const dsp::EchoResult result = dsp::applyEcho(state, services);
  if (result == dsp::EchoResult::OutOfMemory) {
    printReason(kNoMemoryReason);
    return false;
  }
  // Every result other than Done and OutOfMemory is treated as a format refusal, hence the hint to
  // convert to stereo and 16 bit.
  if (result != dsp::EchoResult::Done) {
    printReason("Convert it first (convert --stereo, convert --bits 16).");
    return false;
  }
  return true;
}

// The cipher's input box answered with the number given on the command line; every other prompt
// goes to the console as before.
class CipherAnswer final : public platform::Prompts {
 public:
  // Stands in for the console prompts during one cipher run; it holds a reference to them, so it
  // must not outlive them.
  CipherAnswer(platform::Prompts& console, std::string cipher)
      : console_(console), cipher_(std::move(cipher)) {}
  platform::Answer message(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                           const std::string& title) override {
    return console_.message(text, buttons, icon, title);
  }
  // Whatever the prompt asks, the answer is the cipher text given, never a cancel.
  std::optional<std::string> input(const std::string&, const std::string&,
                                   const std::string&) override {
    return cipher_;
  }
  // File dialogs are answered as cancelled.
  std::optional<std::string> openFile(platform::FileDialog&) override { return std::nullopt; }
  std::optional<std::string> saveFile(platform::FileDialog&) override { return std::nullopt; }

 private:
  platform::Prompts& console_;
  std::string cipher_;
};

struct CipherOptions : InOut {
  std::string cipher;
};

bool cipher(AppState& state, platform::Services& services, const std::string& number,
            bool encrypting) {
  CipherAnswer prompts(services.prompts, number);
  // A copy of the services with only the prompts swapped; the loop, the stop callback and the
  // media layer are the caller's.
  platform::Services asked{prompts, services.loop, services.stopPlayback, services.media};
  // A fresh Random is made for each run and passed to encrypt and decrypt alike.
  platform::Random random;
  const dsp::CipherResult result =
      encrypting ? dsp::encrypt(state, asked, random) : dsp::decrypt(state, asked, random);
  // Any result other than Done counts as a refusal.
  return result == dsp::CipherResult::Done;
}

}  // namespace

void addConvert(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<ConvertOptions>();
  auto* cmd = app.add_subcommand(
      "convert",
      "Open a WAV or AIF file, convert it as the conversion panel's Apply does with one option "
      "ticked, then save it; a refused setting writes nothing");
  addInOut(*cmd, *options);
  auto* choice = cmd->add_option_group("conversion", "the one conversion");
  choice
      ->add_option("--rate", options->rate,
                   "Convert Sample Rate to R Hz (a whole number, 1000 to 192000)")
      ->check(numberIn(dsp::kMinRate, dsp::kMaxRate, true));
  choice->add_flag("--mono", options->mono, "Convert Stereo to Mono");
  choice->add_flag("--stereo", options->stereo, "Convert Mono to Stereo");
  choice->add_flag("--swap", options->swap, "Swap Channels");
  choice->add_flag("--reverse", options->reverse, "Reverse");
  choice->add_flag("--invert", options->invert, "Invert");
  choice->add_option("--bits", options->bits, "Convert to 8 or 16 bit")
      ->check(CLI::IsMember({8, 16}));
  // Exactly one option of the group must be given; none, or two, is refused by CLI11 while
  // parsing.
  choice->require_option(1);
  commands.push_back({.app = cmd, .out = &options->out, .run = openActSaveWith(options, convert)});
}

void addEcho(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<EchoOptions>();
  auto* cmd = app.add_subcommand(
      "echo",
      "Open a 16-bit stereo WAV or AIF file, add the echo panel's echo, then save it; undo is off");
  addInOut(*cmd, *options);
  cmd->add_option("--amp", options->amp,
                  "Echo Amplitude in percent, 0 to " + std::to_string(dsp::kEchoAmpMax))
      ->required()
      ->check(numberIn(0, dsp::kEchoAmpMax));
  cmd->add_option("--dist", options->dist,
                  "Echo Distance in feet, 0 to " + std::to_string(dsp::kEchoDistMax))
      ->required()
      ->check(numberIn(0, dsp::kEchoDistMax));
  cmd->add_flag("--cross", options->cross, "Echo across channels");
  cmd->add_flag("--backwards", options->backwards, "Backwards Echo");
  commands.push_back({.app = cmd, .out = &options->out, .run = openActSaveWith(options, echo)});
}

void addCipher(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<CipherOptions>();
  auto* encryptCmd = app.add_subcommand(
      "encrypt", "Open a 16-bit WAV or AIF file, scramble it with a cipher number, then save it");
  auto* decryptCmd = app.add_subcommand(
      "decrypt",
      "Open a WAV or AIF file, unscramble it with the number it was encrypted with, then save it");
  // Both subcommands bind the same options object and get the same in, out and cipher options;
  // only the runner's direction differs.
  for (auto* cmd : {encryptCmd, decryptCmd}) {
    addInOut(*cmd, *options);
    // The window takes any number (its prompt asks for 1 to 16000000), so a file it scrambled
    // with 0 or 1.5 can be unscrambled here.
    cmd->add_option("--cipher", options->cipher,
                    "the cipher number: any number, as the window's box takes it (its prompt asks "
                    "for 1 to 16000000); decrypt with the number the file was encrypted with")
        ->required()
        ->check(numberIn(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()));
    // Captured by value in the lambda, so each runner keeps its own direction after the loop moves
    // on.
    const bool encrypting = cmd == encryptCmd;
    commands.push_back(
        {.app = cmd,
         .out = &options->out,
         .run = openActSaveWith(options, [encrypting](AppState& state, platform::Services& services,
                                                      const CipherOptions& o) {
           return cipher(state, services, o.cipher, encrypting);
         })});
  }
}

}  // namespace kelvora::cli
