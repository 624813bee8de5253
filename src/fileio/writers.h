#pragma once
// The WAV and AIF layouts as this program writes them.
//
// WAV: RIFF/WAVE with a LIST/INFO chunk (IART, INAM, IPRD, IGNR) before an 18-byte "fmt " chunk,
// then the data chunk holding all the audio of the document.
// AIF: a 54-byte header (FORM/AIFF, COMM, SSND) and the 16-bit stereo samples big-endian.

#include <cstdint>
#include <string>
#include <vector>

#include "core/document.h"
#include "platform/event_loop.h"

namespace kelvora::fileio {

// Bytes of audio a save writes: the document's audio extent, within the store.
std::uint64_t audioExtent(const Document& doc);

// Why the document's sample rate cannot be written into a file of `kind` ("wav" or "aif"), or
// empty when it can: a WAV header holds the byte rate in 32 bits; an AIF header takes any rate.
std::string sampleRateProblem(const Document& doc, const std::string& kind);

// Everything of a WAV file before its sample bytes, for `dataBytes` bytes of samples.
// Empty, with `error` set, when the file would exceed the format's 4 GiB limit.
std::vector<std::uint8_t> wavHeader(const Document& doc, std::uint64_t dataBytes,
                                    std::string& error);
// The 54-byte AIF header for `frames` 16-bit stereo frames.
std::vector<std::uint8_t> aifHeader(const Document& doc, std::uint64_t frames, std::string& error);

// Write the whole file to `path` (replacing it only on success). False with `error` set on
// failure. Once the new file is written and on disk they yield to `loop`, before it takes the
// place of `path`: a command interrupted there leaves `path` as it was.
bool writeWav(const Document& doc, const std::string& path, std::string& error,
              platform::EventLoop& loop);
// Only for 16-bit stereo documents; the caller checks the format. Leaves the header in
// `headerBytes`.
bool writeAif(Document& doc, const std::string& path, std::string& error,
              platform::EventLoop& loop);

}  // namespace kelvora::fileio
