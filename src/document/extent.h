#pragma once
// Changing the store's length while keeping the audio extent true. `audioBytes` counts the bytes
// of audio from word 0; words past it (the silent half of a loaded file) are not audio. A command
// that removes or inserts words tells the extent which words moved, so Play and Save cover
// exactly the edited audio whatever the unit of `lastWord`.

#include <cstdint>
#include <optional>

#include "core/app_state.h"

namespace kelvora::document {

// Removes words at..at+count-1 (clipped to the store); the store and `lastWord` shrink by the
// words removed, and the extent by the audio among them.
void removeWords(Document& doc, std::int64_t at, std::int64_t count);

// Inserts `count` zero words before word `at` (0..lastWord + 1); the store and `lastWord` grow.
// Words inserted within the audio or at its end are audio; inserted past it, the extent grows to
// cover them too.
void insertWords(Document& doc, std::int64_t at, std::int64_t count);

// The extent after `count` words were inserted before word `at` by a command that builds the
// new store itself; an insert past the audio's end leaves silence between.
void extendForInsert(Document& doc, std::int64_t at, std::int64_t count);

// Words 0..end-1 now hold audio written by a command: the extent grows to cover them, in whole
// frames.
void coverWords(Document& doc, std::int64_t end);

// A command is about to write audio up to byte `endByte`: the extent grows to cover it, in whole
// frames and within the store, and the bytes between the old end and the new become silence for
// the format (128 in an 8-bit document). A document without audio (erased) keeps none.
void growAudio(Document& doc, std::int64_t endByte);

// `bytes` rounded up to whole frames, at most the store's whole frames.
std::int64_t wholeFrames(const Document& doc, std::int64_t bytes);

// The audio's length in seconds, as a 32-bit float; nothing for a document without audio.
std::optional<float> extentSeconds(const Document& doc);

// `lengthSeconds` and `lengthTicks` from the audio extent, then the length display. A document
// without audio (erased) keeps its length fields.
void lengthFromExtent(AppState& state);

}  // namespace kelvora::document
