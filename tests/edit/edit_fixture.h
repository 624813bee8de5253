#pragma once
// Documents of every layout built word by word, a marked region, and scripted services for the
// edit engine's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "edit/engine.h"
#include "platform/event_loop.h"
#include "platform/services.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"

namespace kelvora::testing {

using Words = std::vector<std::int16_t>;

class EditTest : public ::testing::Test {
 protected:
  // A document holding exactly `words` (words 0..size-1, all audio).
  void load(int bits, int channels, const Words& words) {
    Document& doc = state.doc;
    doc.bitsPerSample = bits;
    doc.channels = channels;
    doc.sampleRate = 44100;
    doc.samples.dimension(static_cast<std::int64_t>(words.size()) - 1);
    std::copy(words.begin(), words.end(), doc.samples.begin());
    doc.lastWord = static_cast<std::int64_t>(words.size()) - 1;
    doc.audioBytes = 2 * static_cast<std::int64_t>(words.size());
  }

  // Marks words from `start` on, `length` long, on the channels given.
  void mark(std::int64_t start, std::int64_t length, bool left, bool right, double width = 1000) {
    state.sel.selStart = start;
    state.sel.selLength = length;
    state.sel.lBoxVisible = left;
    state.sel.rBoxVisible = right;
    state.sel.boxWidth = width;
  }

  // Undo on, its records in the test's own folder.
  void enableUndo() {
    state.undo.undoEnabled = true;
    state.undo.folder = scratch.path("").parent_path().string();
  }

  edit::EditOutcome run(const std::string& word) {
    state.sel.editCommand = word;
    return edit::runEditCommand(state, services);
  }

  Words store() const { return Words(state.doc.samples.begin(), state.doc.samples.end()); }
  Words buffer() const { return state.copy.words; }

  ScratchDir scratch;
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
};

// The tag as the tests' tables and the model write it.
inline std::string tagText(CopyTag tag) {
  switch (tag) {
    case CopyTag::Stereo16:
      return "16S";
    case CopyTag::Mono16:
      return "16M";
    case CopyTag::Stereo8:
      return "8S";
    case CopyTag::Mono8:
      return "8M";
    case CopyTag::None:
      break;
  }
  return "none";
}

// 0, 1, 2, ... n-1 times `scale`: every word different, so a moved word shows.
inline Words ramp(std::size_t n, int scale = 1, int offset = 0) {
  Words w(n);
  for (std::size_t i = 0; i < n; ++i)
    w[i] = static_cast<std::int16_t>(offset + scale * static_cast<int>(i));
  return w;
}

}  // namespace kelvora::testing

namespace kelvora {
// Failure messages name the tag as the tables do.
inline void PrintTo(CopyTag tag, std::ostream* os) {
  *os << testing::tagText(tag);
}
}  // namespace kelvora
