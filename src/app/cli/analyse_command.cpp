// analyse: open a file, measure it (or a region of it) and print the figures.

#include "app/cli/analyse_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "analysis/measure.h"
#include "analysis/report.h"
#include "analysis/samples.h"
#include "app/cli/open_save.h"
#include "app/cli/usage.h"
#include "core/numeric.h"
#include "fileio/atomic_file.h"

namespace kelvora::cli {

namespace {

// Empty `startMs` and `lengthMs` mean "from 0" and "to the end". `window` holds the name as typed,
// already checked against the three known names.
struct AnalyseOptions {
  std::string in;
  std::optional<double> startMs, lengthMs;
  bool json = false;
  std::string spectrumPath;
  std::size_t fftSize = analysis::kDefaultFftSize;
  std::string window = "blackman-harris";
};

// Why the region asked for cannot be measured, or empty when it can.
std::string regionProblem(const Document& doc, const AnalyseOptions& options) {
  // Fewer bytes than one frame means there is nothing to measure.
  if (doc.audioBytes < doc.bytesPerFrame()) return "The file holds no audio";
  // Length in milliseconds from whole frames. For example, 441000 bytes of 16-bit stereo is 110250
  // frames, which is 2500 ms at 44100 Hz.
  const double audioMs =
      static_cast<double>(doc.audioBytes / doc.bytesPerFrame()) / doc.sampleRate * 1000;
  const double start = options.startMs.value_or(0);
  const double end = options.lengthMs ? start + *options.lengthMs : audioMs;
  if (options.lengthMs && *options.lengthMs == 0) return "The region to measure is empty";
  // The region must start inside the audio and must not end past it. With 2500 ms of audio, start
  // 2000 and length 1000 end at 3000, so it is refused.
  if (start >= audioMs || end > audioMs)
    return "The region from " + formatNumber(start) + " ms to " + formatNumber(end) +
           " ms is not within the audio's " + formatNumber(audioMs) + " ms";
  return {};
}

int analyse(AppState& state, platform::Services& services, const AnalyseOptions& options) {
  // The spectrum target is checked before the file is opened, so a bad path fails before any
  // measuring work.
  if (!options.spectrumPath.empty()) {
    const std::string problem = fileio::targetProblem(options.spectrumPath);
    if (!problem.empty()) {
      std::cerr << "The spectrum cannot be written to " << options.spectrumPath << ".\n";
      printReason(problem);
      return 1;
    }
  }
  if (openFile(state, services, options.in).result != fileio::OpenResult::Loaded) return 1;
  const Document& doc = state.doc;
  if (const std::string problem = regionProblem(doc, options); !problem.empty()) {
    std::cerr << "Nothing to measure.\n";
    printReason(problem);
    return 1;
  }
  const analysis::Samples samples =
      analysis::documentSamples(doc, options.startMs.value_or(0), options.lengthMs.value_or(-1));
  analysis::SpectrumAnalyser analyser;
  analysis::Spectrum spectrum;
  const analysis::MeasureOptions measureOptions{
      .fftSize = options.fftSize,
      .window = analysis::windowFromName(options.window).value_or(analysis::Window::Hann)};
  const analysis::Figures figures = analysis::measure(analyser, samples, measureOptions, &spectrum);
  if (!options.spectrumPath.empty()) {
    const std::string csv = analysis::toCsv(spectrum);
    fileio::AtomicFile file(options.spectrumPath);
    // Both the write and the commit must succeed; otherwise the file's own error text is printed.
    if (!file.write(csv.data(), csv.size()) || !file.commit()) {
      std::cerr << "The spectrum cannot be written to " << options.spectrumPath << ".\n";
      printReason(file.error());
      return 1;
    }
  }
  // The figures are printed only after the spectrum is written, so a failed write prints none and
  // returns 1.
  std::cout << (options.json ? analysis::toJson(figures) : analysis::toText(figures));
  return 0;
}

}  // namespace

void addAnalyse(CLI::App& app, Commands& commands) {
  // Held in a `shared_ptr` because the parser fills it after this function returns, and the `run`
  // callback reads it later.
  auto options = std::make_shared<AnalyseOptions>();
  auto* cmd = app.add_subcommand(
      "analyse",
      "Measure a WAV or AIF file or a region of it: per channel the peak and RMS level (dBFS), "
      "DC offset, strongest frequency, THD, THD+N and SNR (for a tone; null otherwise), and the "
      "EBU R128 integrated loudness (LUFS) and true peak (dBTP)");
  cmd->add_option("in", options->in, "WAV or AIF file to measure")->required();
  cmd->add_option("--start-ms", options->startMs,
                  "start of the region (ms), 0 to " + formatNumber(kMaxMs))
      ->check(numberIn(0, kMaxMs));
  cmd->add_option(
         "--length-ms", options->lengthMs,
         "length of the region (ms), 0 to " + formatNumber(kMaxMs) + "; without it, to the end")
      ->check(numberIn(0, kMaxMs));
  cmd->add_flag("--json", options->json,
                "print one JSON object: {\"channels\": [{\"peak_dbfs\", \"rms_dbfs\", \"dc\", "
                "\"frequency_hz\", \"thd_percent\", \"thdn_percent\", \"snr_db\"}, ...], "
                "\"loudness_lufs\", \"true_peak_dbtp\"}, null where a figure does not apply");
  cmd->add_option("--spectrum", options->spectrumPath,
                  "also write the averaged spectrum to this CSV file (frequency_hz, then dBFS "
                  "per channel)");
  cmd->add_option("--fft-size", options->fftSize,
                  "points of each transform: a power of two, 1024 to 65536")
      ->check(numberIn(1024, 65536, true))
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            return analysis::validFftSize(std::stoul(text)) ? "" : "not a power of two";
          },
          "POWER OF TWO"))
      ->capture_default_str();
  cmd->add_option("--window", options->window, "window of each transform")
      ->check(CLI::IsMember({"hann", "blackman-harris", "flat-top"}))
      ->capture_default_str();
  commands.push_back({.app = cmd, .run = [options](AppState& state, platform::Services& services) {
                        return analyse(state, services, *options);
                      }});
}

}  // namespace kelvora::cli
