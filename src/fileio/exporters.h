#pragma once
// The exporters: the document written as FLAC (lossless, compression level 5, the tags as Vorbis
// comments), MP3 (LAME, variable bit rate, ID3 tags) or Ogg Vorbis, through libsndfile, with the
// same durable save as the WAV writer (a new file put in place of the target only once it is
// complete and on disk).

#include <string>

#include "core/document.h"
#include "platform/event_loop.h"

namespace kelvora::fileio {

// True for the kinds the exporters write: "flac", "mp3", "ogg".
bool isExportKind(const std::string& kind);
// True for the kinds that keep only an approximation of the samples.
bool isLossyKind(const std::string& kind);

// Why the document cannot be written as `kind`, or empty when it can (MP3 takes 8000 to 48000 Hz).
std::string exportProblem(const Document& doc, const std::string& kind);

// Writes the document's audio and tags to `path` as `kind`; an MP3 at LAME's VBR quality
// `mp3Quality` (0 best to 9 smallest). False with `error` set on failure;
// `path` is then as it was. Yields to `loop` once the new file is on disk, before it is put in
// place.
bool writeExport(const Document& doc, const std::string& path, const std::string& kind,
                 int mp3Quality, std::string& error, platform::EventLoop& loop);

}  // namespace kelvora::fileio
