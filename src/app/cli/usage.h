#pragma once
// What every sub-command of kelvora-cli checks on its command line before anything runs.

#include <CLI/CLI.hpp>

namespace kelvora::cli {

// The status of a command line refused before anything runs.
constexpr int kUsageError = 2;
// The longest time in ms a region may start at or last: over eleven days.
constexpr double kMaxMs = 1e9;

// The one check of every numeric option, run on its text before CLI11 converts it: a number
// within the range the option's help gives, so that NaN, infinities, "" and "1e999" are usage
// errors and never a value converted out of its type's range.
CLI::Validator numberIn(double low, double high, bool whole = false);

}  // namespace kelvora::cli
