/*
 * Feeds each fuzz input through the shared load-path check as an AIF.
 */
#include "load_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvora::fuzz::checkLoadPath(kelvora::fuzz::Kind::Aif, data, size);
  return 0;
}
