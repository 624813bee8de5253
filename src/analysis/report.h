#pragma once
// The figures and the spectrum written out: one JSON object for scripts, lines for people, and
// the spectrum as CSV.

#include <optional>
#include <string>

#include "analysis/measure.h"
#include "analysis/spectrum.h"

namespace kelvora::analysis {

// {"channels": [{"peak_dbfs", "rms_dbfs", "dc", "frequency_hz", "thd_percent",
// "thdn_percent", "snr_db"}, ...], "loudness_lufs", "true_peak_dbtp"}; null for an empty figure.
std::string toJson(const Figures& figures);

// One line per channel, then the loudness; "-" for an empty figure.
std::string toText(const Figures& figures);

// "frequency_hz" and one dBFS column per channel ("left_dbfs", "right_dbfs"; "mono_dbfs").
std::string toCsv(const Spectrum& spectrum);

// The name of channel `ch` of a document with `channels` channels: "left", "right", "mono".
std::string channelName(int ch, int channels);

// A figure with `decimals` decimals, or "-" when it is empty.
std::string figureText(const std::optional<double>& value, int decimals);

}  // namespace kelvora::analysis
