#pragma once
// A document, scripted prompts and a scratch folder: what a test of Open or Save needs.

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "fileio/commands.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"

namespace kelvora::testing {

class CommandTest : public ::testing::Test {
 protected:
  fileio::OpenOutcome openPath(const std::string& path) {
    state.doc.pendingPath = path;
    return fileio::open(state, services);
  }
  fileio::OpenOutcome openBytes(const std::string& name, const Bytes& bytes) {
    return openPath(dir.write(name, bytes));
  }
  // The first `n` bytes of the store.
  Bytes storeBytes(std::size_t n) const {
    const auto* p = reinterpret_cast<const std::uint8_t*>(state.doc.samples.data());
    return Bytes(p, p + n);
  }

  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  ScratchDir dir;
};

}  // namespace kelvora::testing
