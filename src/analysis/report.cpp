/*
 * Turns measured figures and spectra into text: one JSON object, human-readable lines, and CSV.
 * All numbers go through `number`, which formats with `snprintf`. An absent or non-finite figure
 * becomes "null" in JSON (`jsonNumber`) and "-" in text (`figureText`). `percentDb` adds the
 * decibel form of THD and THD+N to the text lines. The CSV has one row per spectrum bin, and its
 * column names come from `channelName`.
 */
#include "analysis/report.h"

#include <cmath>
#include <cstdio>

namespace kelvora::analysis {

namespace {

// "%.10g" gives up to ten significant digits with no trailing zeros; `snprintf` cuts off output
// longer than the buffer rather than writing past it.
std::string number(double v, const char* format = "%.10g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// NaN and infinities are not valid JSON numbers, so they are written as null, the same as an
// absent figure.
std::string jsonNumber(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? number(*v) : "null";
}

// An amplitude ratio in percent as decibels.
std::optional<double> percentDb(const std::optional<double>& percent) {
  // The negated comparison also rejects NaN, as well as zero and negatives, which have no
  // logarithm. For example, 1 % gives 20·log10(0.01) = -40 dB.
  if (!percent || !(*percent > 0)) return std::nullopt;
  return 20 * std::log10(*percent / 100);
}

}  // namespace

std::string channelName(int ch, int channels) {
  if (channels == 1) return "mono";
  // With three channels the names are "left", "right" and "channel 3".
  return ch == 0 ? "left" : ch == 1 ? "right" : "channel " + std::to_string(ch + 1);
}

std::string figureText(const std::optional<double>& value, int decimals) {
  if (!value || !std::isfinite(*value)) return "-";
  const std::string format = "%." + std::to_string(decimals) + "f";
  return number(*value, format.c_str());
}

// Only fixed keys and numbers are written, so no string escaping is needed. The keys follow the
// order given in the header.
std::string toJson(const Figures& figures) {
  std::string out = "{\"channels\": [";
  for (std::size_t i = 0; i < figures.channels.size(); ++i) {
    const ChannelFigures& c = figures.channels[i];
    if (i > 0) out += ", ";
    out += "{\"peak_dbfs\": " + jsonNumber(c.peakDbfs);
    out += ", \"rms_dbfs\": " + jsonNumber(c.rmsDbfs);
    out += ", \"dc\": " + jsonNumber(c.dc);
    out += ", \"frequency_hz\": " + jsonNumber(c.frequencyHz);
    out += ", \"thd_percent\": " + jsonNumber(c.thdPercent);
    out += ", \"thdn_percent\": " + jsonNumber(c.thdnPercent);
    out += ", \"snr_db\": " + jsonNumber(c.snrDb) + "}";
  }
  out += "], \"loudness_lufs\": " + jsonNumber(figures.loudnessLufs);
  out += ", \"true_peak_dbtp\": " + jsonNumber(figures.truePeakDbtp) + "}\n";
  return out;
}

std::string toText(const Figures& figures) {
  std::string out;
  const int channels = static_cast<int>(figures.channels.size());
  for (int i = 0; i < channels; ++i) {
    const ChannelFigures& c = figures.channels[static_cast<std::size_t>(i)];
    // Each percentage is followed by its decibel form in parentheses, or "-" when it is empty.
    out += channelName(i, channels) + ": peak " + figureText(c.peakDbfs, 2) + " dBFS, RMS " +
           figureText(c.rmsDbfs, 2) + " dBFS, DC " + figureText(c.dc, 5) + ", frequency " +
           figureText(c.frequencyHz, 2) + " Hz, THD " + figureText(c.thdPercent, 4) + " % (" +
           figureText(percentDb(c.thdPercent), 1) + " dB), THD+N " + figureText(c.thdnPercent, 4) +
           " % (" + figureText(percentDb(c.thdnPercent), 1) + " dB), SNR " +
           figureText(c.snrDb, 1) + " dB\n";
  }
  out += "loudness: " + figureText(figures.loudnessLufs, 1) + " LUFS, true peak " +
         figureText(figures.truePeakDbtp, 2) + " dBTP\n";
  return out;
}

std::string toCsv(const Spectrum& spectrum) {
  // The columns follow `power.size()`, so stereo gives "frequency_hz,left_dbfs,right_dbfs".
  const int channels = static_cast<int>(spectrum.power.size());
  std::string out = "frequency_hz";
  for (int ch = 0; ch < channels; ++ch) {
    out += ',';
    out += channelName(ch, channels);
    out += "_dbfs";
  }
  out += '\n';
  for (std::size_t k = 0; k < spectrum.bins(); ++k) {
    // Bin k sits at k·binHz. For example, bin 1 at 48000 Hz with an FFT size of 8192 prints
    // 5.8594.
    out += number(static_cast<double>(k) * spectrum.binHz(), "%.4f");
    for (const auto& p : spectrum.power) {
      out += ',';
      // Because `powerDb` floors at -200, a silent bin prints -200.000 rather than -inf.
      out += number(powerDb(p[k]), "%.3f");
    }
    out += '\n';
  }
  return out;
}

}  // namespace kelvora::analysis
