// The generator's own outputs measured: a CW sine's frequency, a square's odd harmonics falling
// as 1/n, and a sweep's spectrum spanning its two frequencies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/measure.h"
#include "analysis/samples.h"
#include "generator/generator_fixture.h"

namespace kelvora::analysis {
namespace {

class GeneratorMeasured : public testing::GeneratorTest {
 protected:
  // Creates with `change` applied to 2-second defaults and measures the whole document.
  void createWith(const std::function<void(generator::Settings&)>& change) {
    generator::Settings s;
    s.duration = "2";
    change(s);
    ASSERT_EQ(create(s), generator::CreateResult::Created);
    figures = measure(analyser, documentSamples(state.doc), {}, &spectrum);
  }

  // The power of the main lobe around `hz` in channel `ch`.
  double bandPower(int ch, double hz) const {
    const auto centre = static_cast<std::size_t>(std::nearbyint(hz / spectrum.binHz()));
    const auto lobe = static_cast<std::size_t>(mainLobeBins(Window::BlackmanHarris));
    double sum = 0;
    for (std::size_t k = centre - lobe; k <= centre + lobe; ++k)
      sum += spectrum.power[static_cast<std::size_t>(ch)][k];
    return sum;
  }

  SpectrumAnalyser analyser;
  Spectrum spectrum;
  Figures figures;
};

TEST_F(GeneratorMeasured, SineCw440ReadsFourHundredFortyHertz) {
  createWith([](generator::Settings& s) { s.freqDisplay[0] = s.freqDisplay[1] = "440"; });
  for (const ChannelFigures& f : figures.channels) {
    ASSERT_TRUE(f.frequencyHz.has_value());
    EXPECT_NEAR(*f.frequencyHz, 440.0, 0.005);  // 440.00 to two decimals
    ASSERT_TRUE(f.thdPercent.has_value());
    EXPECT_LT(*f.thdPercent, 0.1);
  }
}

TEST_F(GeneratorMeasured, SquareHarmonicsFallAsOneOverN) {
  createWith([](generator::Settings& s) {
    s.functionBox = {"SQUARE", "SQUARE"};
    s.freqDisplay[0] = s.freqDisplay[1] = "441";
  });
  for (int ch = 0; ch < 2; ++ch) {
    const double f0 = figures.channels[static_cast<std::size_t>(ch)].frequencyHz.value_or(0);
    ASSERT_NEAR(f0, 441, 0.01);
    const double fundamental = bandPower(ch, f0);
    for (int n : {3, 5, 7}) {
      SCOPED_TRACE(n);
      EXPECT_NEAR(10 * std::log10(bandPower(ch, n * f0) / fundamental), -20 * std::log10(n), 0.5);
    }
    // No even harmonics to speak of.
    EXPECT_LT(10 * std::log10(bandPower(ch, 2 * f0) / fundamental), -40);
  }
}

TEST_F(GeneratorMeasured, SweepSpansItsTwoFrequencies) {
  createWith([](generator::Settings& s) {
    s.formatBox[0] = s.formatBox[1] = "SWEEP";
    s.freqDisplay[0] = s.freqDisplay[1] = "500";
    s.freqDisplay[2] = s.freqDisplay[3] = "5000";
  });
  for (int ch = 0; ch < 2; ++ch) {
    const auto& p = spectrum.power[static_cast<std::size_t>(ch)];
    // The mean level of the bins from `low` to `high` Hz.
    auto bandDb = [&](double low, double high) {
      const auto from = static_cast<std::size_t>(low / spectrum.binHz());
      const auto to = static_cast<std::size_t>(high / spectrum.binHz());
      double sum = 0;
      for (std::size_t k = from; k <= to; ++k) sum += p[k];
      return powerDb(sum / static_cast<double>(to - from + 1));
    };
    // Even from one end of the sweep to the other (to the overlapping windows' ripple)...
    const double middle = bandDb(2500, 3000);
    for (double low = 600; low < 4900; low += 500) {
      SCOPED_TRACE(low);
      EXPECT_NEAR(bandDb(low, low + 400), middle, 1.5);
    }
    EXPECT_NEAR(bandDb(4700, 4950), middle, 1.5);  // the last frames count too
    // ...and far below it outside.
    EXPECT_LT(bandDb(100, 300), middle - 60);
    EXPECT_LT(bandDb(6000, 10000), middle - 60);
  }
}

}  // namespace
}  // namespace kelvora::analysis
