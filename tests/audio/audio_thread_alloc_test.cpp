// The audio thread allocates nothing: the global allocation functions of this test program count
// the allocations made on a thread while it is marked, and the test plays the part of the audio
// thread (the null device's manual clock) while the player sounds a document through every
// effect, loops it, and the tap publishes each block.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/sound/output_tap.h"
#include "player_rig.h"

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every form that pairs with free(), so the sanitizers see matching pairs.
void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace kelvora {
namespace {

// Counts what the marked thread allocates while `body` runs.
template <typename F>
long allocationsDuring(F&& body) {
  allocations = 0;
  counting = true;
  body();
  counting = false;
  return allocations;
}

TEST(AudioThread, AllocatesNothingWhileItMixesPublishesAndRunsEffects) {
  // The counter itself counts: a marked allocation here must show.
  ASSERT_EQ(allocationsDuring([] {
              void* volatile p = ::operator new(16);
              ::operator delete(p);
            }),
            1);

  testing::PlayerRig rig(48000);
  rig.load(16, 2, 44100, 3);
  rig.state.effects.enabled.fill(true);
  rig.play();
  ASSERT_TRUE(rig.player.sounding());
  platform::OutputTap* tap = rig.device.tap();
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(allocationsDuring([&] { rig.device.advanceMs(1500); }), 0);
  EXPECT_GT(tap->takePeaks().left, 0.0f);  // the blocks went through the tap
  rig.stop();

  rig.playLoop();
  EXPECT_EQ(allocationsDuring([&] { rig.device.advanceMs(4000); }), 0);
  rig.stop();
}

}  // namespace
}  // namespace kelvora
