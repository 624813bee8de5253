#pragma once
// Scripted services for Create and the measurements the generator's tests take of a document.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/app_state.h"
#include "generator/create.h"
#include "platform/random.h"
#include "platform/services.h"
#include "support/scripted_prompts.h"
#include "support/watching_loop.h"

namespace kelvora::testing {

class GeneratorTest : public ::testing::Test {
 protected:
  generator::CreateResult create(const generator::Settings& settings) {
    return generator::create(state, services, settings, fields, random);
  }
  // Create once more, the previous document counting as saved so no prompt comes first.
  generator::CreateResult createAgain(const generator::Settings& settings) {
    state.doc.modified = false;
    return create(settings);
  }

  // One channel (0 left, 1 right) of the audio, frame by frame.
  std::vector<double> channel(int side) const {
    std::vector<double> out;
    for (std::int64_t i = side; i < state.doc.audioBytes / 2; i += 2)
      out.push_back(state.doc.samples[static_cast<std::size_t>(i)]);
    return out;
  }

  AppState state;
  platform::ScriptedPrompts prompts;
  WatchingLoop loop;
  platform::Services services{prompts, loop};
  generator::Fields fields;
  platform::Random random;
};

// Times (in frames) at which a signal rises through zero, interpolated between the two frames.
inline std::vector<double> risingCrossings(const std::vector<double>& x, std::size_t from = 0,
                                           std::size_t to = SIZE_MAX) {
  std::vector<double> t;
  to = std::min(to, x.size());
  for (std::size_t k = from + 1; k < to; ++k)
    if (x[k - 1] < 0 && x[k] >= 0)
      t.push_back(static_cast<double>(k - 1) + -x[k - 1] / (x[k] - x[k - 1]));
  return t;
}

// Mean frequency between the first and the last rising zero crossing in frames [from, to).
inline double measuredFrequency(const std::vector<double>& x, double rate, std::size_t from = 0,
                                std::size_t to = SIZE_MAX) {
  const auto t = risingCrossings(x, from, to);
  if (t.size() < 2) return 0;
  return static_cast<double>(t.size() - 1) * rate / (t.back() - t.front());
}

}  // namespace kelvora::testing
