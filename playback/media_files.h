#pragma once
// What a media file holds, read from its bytes before any element sees it:
// container headers the GStreamer elements misjudge, and standard MIDI files
// rewritten into a form the MIDI parser reads safely and correctly.
#include <cstdint>
#include <string>

namespace media::files {

// A file's first bytes (fewer at its end; none when it cannot be read).
std::string readHead(int fd, size_t n);

// Whether aiffparse can take this AIFF: plain AIFF and the uncompressed
// AIFF-C kinds it knows. isAiff says whether the bytes are an AIFF at all.
bool aiffparseTakes(const std::string &head, bool &isAiff);

// Where an AIFF-C file's compression type lies among the bytes given (npos
// when they hold none).
size_t aifcTypeAt(const std::string &head);

// The data chunk of a WAV file that holds MPEG audio (format tags 0x0050,
// Layer I/II, and 0x0055, MP3), as offset and size; false for anything else.
bool wavMpegData(const std::string &head, int64_t fileSize, int64_t &offset, int64_t &size);

// The format tag of a RIFF WAVE file's sound (0 when it is none).
unsigned wavFormatTag(const std::string &head);

enum class MidiKind { Other, Smf, Rmi };
// Whether the first bytes are a standard MIDI file or an RMI file.
MidiKind midiKind(const std::string &head);

// The standard MIDI file of a .mid file or in the data chunk of an RMI
// file; empty when it cannot be read or is larger than a MIDI file gets.
std::string midiFile(int fd, int64_t size, MidiKind kind);

// A standard MIDI file cut back to whole events: each track chunk ends
// within the file, after the last event that is whole and valid, with an
// end-of-track event; a chunk cut short that is not a track is left out and
// the header counts the tracks there are. `changed` says whether anything
// had to be cut. Empty when even the header chunk is not whole.
std::string wholeMidi(const std::string &smf, bool &changed);

// A standard MIDI file in SMPTE time rewritten in metric time; empty when
// the file is not SMPTE-timed or does not parse.
std::string smpteToMetric(std::string smf);

// Where a file's content ends when it is followed by a long run of zero
// bytes; the file's size otherwise.
int64_t contentEnd(int fd, int64_t size);

// The span of an MPEG program stream's presentation times, in units of
// 90 kHz, from the earliest time in its first megabyte to the latest in the
// megabyte before `end`; -1 when the bytes are no program stream or either
// end holds no time (or the clock wrapped between them).
int64_t mpegPsSpan(int fd, int64_t end);

} // namespace media::files
