// Reading media files' own bytes: headers, chunks and MIDI events.
#include "playback/media_files.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace media::files {
namespace {

uint32_t be32(const std::string &s, size_t at) {
    auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

uint16_t be16(const std::string &s, size_t at) {
    return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}

uint32_t le32(const std::string &s, size_t at) {
    auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
    return b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

} // namespace

// A file's first bytes, for the type finder and the header checks below.
std::string readHead(int fd, size_t n) {
    std::string head(n, '\0');
    ssize_t got = pread(fd, head.data(), n, 0);
    head.resize(got > 0 ? size_t(got) : 0);
    return head;
}

namespace {

// Where the COMM chunk of an AIFF begins among the bytes given.
std::optional<size_t> commChunkAt(const std::string &head) {
    for (size_t at = 12; at + 8 <= head.size();) {
        const uint32_t size = be32(head, at + 4);
        if (!head.compare(at, 4, "COMM")) return at;
        if (size > head.size()) break;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

// Whether aiffparse can take this AIFF: plain AIFF and the uncompressed
// AIFF-C kinds it knows. The libav demuxer takes the compressed ones (u-law,
// A-law and others) but not 24 or 32-bit PCM nor float, so neither serves
// every AIFF. False for anything that is not an AIFF with a readable COMM
// chunk among the bytes given.
bool aiffparseTakes(const std::string &head, bool &isAiff) {
    isAiff = head.size() >= 12 && !head.compare(0, 4, "FORM") &&
             (!head.compare(8, 4, "AIFF") || !head.compare(8, 4, "AIFC"));
    if (!isAiff) return false;
    if (head.compare(8, 4, "AIFC")) return true;
    const size_t at = aifcTypeAt(head);
    if (at == std::string::npos) return !commChunkAt(head).has_value();
    // "FL64" (libsndfile's spelling) is played as "fl64", which aiffparse knows.
    const std::string kind = head.substr(at, 4);
    return kind == "NONE" || kind == "sowt" || kind == "fl32" || kind == "FL32" || kind == "fl64" ||
           kind == "FL64";
}

size_t aifcTypeAt(const std::string &head) {
    if (head.size() < 12 || head.compare(0, 4, "FORM") || head.compare(8, 4, "AIFC"))
        return std::string::npos;
    const auto comm = commChunkAt(head);
    if (!comm || be32(head, *comm + 4) < 22 || *comm + 8 + 22 > head.size())
        return std::string::npos;
    return *comm + 8 + 18;
}

// The data chunk of a WAV file that holds MPEG audio (format tags 0x0050,
// Layer I/II, and 0x0055, MP3), as offset and size; false for anything else.
// Such a chunk is a plain MPEG audio stream: played as one it keeps all its
// frames, where wavparse drops the part of the chunk past the last whole
// "block" (the encoders' block size is a frame's samples, not its bytes) and,
// in pull mode, refuses a chunk of odd size at the end of the file.
bool wavMpegData(const std::string &head, int64_t fileSize, int64_t &offset, int64_t &size) {
    if (head.size() < 12 || head.compare(0, 4, "RIFF") || head.compare(8, 4, "WAVE")) return false;
    bool mpeg = false;
    for (size_t at = 12; at + 8 <= head.size();) {
        const uint32_t len = le32(head, at + 4);
        if (!head.compare(at, 4, "fmt ") && len >= 2 && at + 10 <= head.size()) {
            const unsigned tag = uint8_t(head[at + 8]) | uint8_t(head[at + 9]) << 8;
            mpeg = tag == 0x0050 || tag == 0x0055;
            if (!mpeg) return false;
        } else if (!head.compare(at, 4, "data")) {
            offset = int64_t(at) + 8;
            size = std::min<int64_t>(len, fileSize - offset);
            return mpeg && size > 0;
        }
        at += 8 + size_t(len) + (len & 1);
    }
    return false;
}

// The format tag of a RIFF WAVE file's sound (0 when it is none).
unsigned wavFormatTag(const std::string &head) {
    if (head.size() < 12 || head.compare(0, 4, "RIFF") || head.compare(8, 4, "WAVE")) return 0;
    for (size_t at = 12; at + 8 <= head.size();) {
        const uint32_t len = le32(head, at + 4);
        if (!head.compare(at, 4, "fmt ")) {
            if (len < 2 || at + 10 > head.size()) return 0;
            return uint8_t(head[at + 8]) | uint8_t(head[at + 9]) << 8;
        }
        at += 8 + size_t(len) + (len & 1);
    }
    return 0;
}

// A standard MIDI file in SMPTE time (frames and ticks a second instead of
// ticks a quarter note), rewritten in the metric time GStreamer's MIDI parser
// reads: the same ticks, a division in ticks a quarter and one tempo that
// makes a quarter last as long as that many ticks did. Tempo events, which
// SMPTE time ignores, become text events of the same size. Empty when the
// file is not SMPTE-timed or does not parse.
std::string smpteToMetric(std::string smf) {
    if (smf.size() < 14 || smf.compare(0, 4, "MThd")) return {};
    const uint32_t hlen = be32(smf, 4);
    const uint16_t division = be16(smf, 12);
    if (hlen < 6 || !(division & 0x8000) || smf.size() < 8 + size_t(hlen)) return {};
    const int fps = -int(int8_t(division >> 8)), ticksPerFrame = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) return {};
    const double exactFps = fps == 29 ? 30000.0 / 1001.0 : fps;
    const int quarter = ticksPerFrame * (fps == 29 ? 30 : fps); // at most 7650
    const auto tempo = uint32_t(std::lround(1e6 * quarter / (exactFps * ticksPerFrame)));
    smf[12] = char(quarter >> 8);
    smf[13] = char(quarter & 0xFF);

    std::string out = smf.substr(0, 8 + hlen);
    bool first = true;
    for (size_t at = 8 + hlen; at + 8 <= smf.size();) {
        const uint32_t len = be32(smf, at + 4);
        if (smf.size() - at - 8 < len) return {};
        std::string body = smf.substr(at + 8, len);
        if (!smf.compare(at, 4, "MTrk")) {
            // Walk the events to find the tempo events.
            size_t i = 0;
            uint8_t status = 0;
            auto vlq = [&](uint32_t &v) {
                v = 0;
                for (int n = 0; n < 4; ++n) {
                    if (i >= body.size()) return false;
                    const auto c = uint8_t(body[i++]);
                    v = v << 7 | (c & 0x7F);
                    if (!(c & 0x80)) return true;
                }
                return false;
            };
            while (i < body.size()) {
                uint32_t v = 0;
                if (!vlq(v) || i >= body.size()) return {};
                auto c = uint8_t(body[i]);
                if (c == 0xFF) {
                    if (i + 1 >= body.size()) return {};
                    const size_t type = i + 1;
                    i += 2;
                    if (!vlq(v) || body.size() - i < v) return {};
                    if (uint8_t(body[type]) == 0x51) body[type] = 0x01;
                    i += v;
                } else if (c == 0xF0 || c == 0xF7) {
                    ++i;
                    if (!vlq(v) || body.size() - i < v) return {};
                    i += v;
                } else {
                    if (c & 0x80) {
                        status = c;
                        ++i;
                    } else if (!status) {
                        return {};
                    }
                    const int kind = status & 0xF0;
                    i += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                }
            }
            if (first) {
                const char set[] = {0x00,
                                    char(0xFF),
                                    0x51,
                                    0x03,
                                    char(tempo >> 16),
                                    char(tempo >> 8 & 0xFF),
                                    char(tempo & 0xFF)};
                body.insert(0, set, sizeof set);
                first = false;
            }
        }
        const uint32_t n = uint32_t(body.size());
        out += smf.substr(at, 4);
        out += {char(n >> 24), char(n >> 16 & 0xFF), char(n >> 8 & 0xFF), char(n & 0xFF)};
        out += body;
        at += 8 + len;
    }
    return first ? std::string{} : out;
}

MidiKind midiKind(const std::string &head) {
    if (!head.compare(0, 4, "MThd")) return MidiKind::Smf;
    if (head.size() >= 12 && !head.compare(0, 4, "RIFF") && !head.compare(8, 4, "RMID"))
        return MidiKind::Rmi;
    return MidiKind::Other;
}

std::string midiFile(int fd, int64_t size, MidiKind kind) {
    if (kind == MidiKind::Other || size > (16 << 20)) return {};
    std::string all(size_t(size), '\0');
    if (pread(fd, all.data(), all.size(), 0) != ssize_t(all.size())) return {};
    if (kind == MidiKind::Smf) return all;
    for (size_t at = 12; at + 8 <= all.size();) {
        const uint32_t len = le32(all, at + 4);
        if (!all.compare(at, 4, "data"))
            return all.substr(at + 8, std::min<size_t>(len, all.size() - at - 8));
        at += 8 + size_t(len) + (len & 1);
    }
    return {};
}

std::string wholeMidi(const std::string &smf, bool &changed) {
    changed = false;
    if (smf.size() < 14 || smf.compare(0, 4, "MThd")) return {};
    const uint32_t hlen = be32(smf, 4);
    if (hlen < 6 || smf.size() - 8 < hlen) return {};
    std::string out = smf.substr(0, 8 + hlen);
    unsigned tracks = 0;
    size_t at = 8 + hlen;
    for (; at + 8 <= smf.size();) {
        const uint32_t len = be32(smf, at + 4);
        const size_t have = std::min<size_t>(len, smf.size() - at - 8);
        if (smf.compare(at, 4, "MTrk")) {
            // Another kind of chunk: kept when whole, as the parser skips it.
            if (have < len) {
                changed = true;
                break;
            }
            out.append(smf, at, 8 + size_t(len));
            at += 8 + size_t(len);
            continue;
        }
        const std::string_view body(smf.data() + at + 8, have);
        size_t i = 0, whole = 0;
        bool ended = false;
        uint8_t status = 0; // running status; none after a meta or system event
        auto vlq = [&](uint32_t &v) {
            v = 0;
            for (int n = 0; n < 4 && i < body.size(); ++n) {
                const auto c = uint8_t(body[i++]);
                v = v << 7 | (c & 0x7F);
                if (!(c & 0x80)) return true;
            }
            return false;
        };
        while (!ended && i < body.size()) {
            uint32_t v = 0;
            if (!vlq(v) || i >= body.size()) break;
            const auto c = uint8_t(body[i]);
            if (c == 0xFF) {
                if (body.size() - i < 2) break;
                const auto type = uint8_t(body[i + 1]);
                i += 2;
                if (!vlq(v) || body.size() - i < v) break;
                i += v;
                ended = type == 0x2F;
                status = 0;
            } else if (c == 0xF0 || c == 0xF7) {
                ++i;
                if (!vlq(v) || body.size() - i < v) break;
                i += v;
                status = 0;
            } else {
                if (c >= 0xF0) break; // no system common or real-time events in a file
                if (c & 0x80) {
                    status = c;
                    ++i;
                } else if (!status) {
                    break;
                }
                const size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (body.size() - i < data) break;
                bool valid = true;
                for (size_t k = 0; k < data; ++k)
                    valid = valid && !(uint8_t(body[i + k]) & 0x80);
                if (!valid) break;
                i += data;
            }
            whole = i;
        }
        std::string track(body.substr(0, whole));
        if (!ended) track += std::string("\x00\xFF\x2F\x00", 4);
        if (!ended || whole != len) changed = true;
        const auto n = uint32_t(track.size());
        out += "MTrk";
        out += {char(n >> 24), char(n >> 16 & 0xFF), char(n >> 8 & 0xFF), char(n & 0xFF)};
        out += track;
        ++tracks;
        at += 8 + size_t(len);
        if (have < len) break;
    }
    if (tracks == 0) return {};
    if (at != smf.size()) changed = true; // bytes past the last whole chunk
    if (be16(smf, 10) != tracks) {
        changed = true;
        out[10] = char(tracks >> 8 & 0xFF);
        out[11] = char(tracks & 0xFF);
    }
    return out;
}

// Where a file's content ends when it is followed by a long run of zero
// bytes (a preallocated or partly written file): the stream's parsers
// otherwise search the zeros for data to the end of the file, for seconds.
// The holes of a sparse file are skipped without reading them; written zeros
// are read back at most kZeroScan bytes far. A short run of zeros is left,
// as it may be the padding of the last frame.
int64_t contentEnd(int fd, int64_t size) {
    constexpr int64_t kZeroScan = 16 << 20, kLongRun = 1 << 20, kKeep = 64 << 10;
    int64_t written = size; // the end of the last extent that holds data
    int64_t at = 0;
    for (int extents = 0; extents < 4096; ++extents) {
        off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0) break;
        written = hole;
        at = hole;
        if (at >= size) break;
    }
    written = std::min(written, size);
    std::vector<char> buf(64 << 10);
    int64_t end = written;
    while (end > 0 && written - end < kZeroScan) {
        const auto n = int64_t(std::min<int64_t>(end, int64_t(buf.size())));
        if (pread(fd, buf.data(), size_t(n), end - n) != n) return size;
        auto last = std::find_if(buf.rbegin() + (int64_t(buf.size()) - n), buf.rend(),
                                 [](char c) { return c != 0; });
        if (last != buf.rend()) {
            end -= std::distance(buf.rbegin() + (int64_t(buf.size()) - n), last);
            break;
        }
        end -= n;
    }
    return size - end >= kLongRun ? std::min(size, end + kKeep) : size;
}

namespace {

// The presentation times of the PES packets of sound and pictures among
// these bytes (MPEG-1 and MPEG-2 packet headers), smallest and largest.
bool pesTimes(const std::string &b, int64_t &lowest, int64_t &highest) {
    auto u = [&b](size_t i) { return uint32_t(uint8_t(b[i])); };
    auto pts = [&](size_t i) {
        return (int64_t(u(i) >> 1 & 7) << 30) | (int64_t(u(i + 1)) << 22) |
               (int64_t(u(i + 2) >> 1) << 15) | (int64_t(u(i + 3)) << 7) | int64_t(u(i + 4) >> 1);
    };
    bool found = false;
    for (size_t i = 0; i + 19 < b.size(); ++i) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
        const uint32_t id = u(i + 3);
        // Sound (0xC0-0xDF), pictures (0xE0-0xEF), private stream 1 (DVD sound).
        if (!(id >= 0xC0 && id <= 0xEF) && id != 0xBD) continue;
        size_t at = i + 6, end = std::min(b.size(), i + 6 + 16);
        int64_t t = -1;
        if ((u(at) & 0xC0) == 0x80) { // MPEG-2
            if ((u(at + 1) & 0x80) && (u(at + 3) & 0x21) == 0x21) t = pts(at + 3);
        } else { // MPEG-1: stuffing, a buffer size, then the times
            while (at < end && u(at) == 0xFF)
                ++at;
            if (at + 1 < end && (u(at) & 0xC0) == 0x40) at += 2;
            if (at + 5 <= b.size() && (u(at) & 0xE1) == 0x21) t = pts(at);
        }
        if (t < 0) continue;
        if (!found || t < lowest) lowest = t;
        if (!found || t > highest) highest = t;
        found = true;
    }
    return found;
}

} // namespace

int64_t mpegPsSpan(int fd, int64_t end) {
    constexpr int64_t kWindow = 1 << 20;
    std::string head(size_t(std::min(kWindow, end)), '\0');
    if (pread(fd, head.data(), head.size(), 0) != ssize_t(head.size()) || head.size() < 4 ||
        head.compare(0, 4, std::string("\0\0\1\xBA", 4)))
        return -1;
    const int64_t from = std::max<int64_t>(0, end - kWindow);
    std::string tail(size_t(end - from), '\0');
    if (pread(fd, tail.data(), tail.size(), off_t(from)) != ssize_t(tail.size())) return -1;
    int64_t first = 0, hi = 0, lo = 0, last = 0;
    if (!pesTimes(head, first, hi) || !pesTimes(tail, lo, last) || last <= first) return -1;
    return last - first;
}

} // namespace media::files
