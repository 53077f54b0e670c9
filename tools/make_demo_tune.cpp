// Writes the demo folder's tune: a short, cheerful piece of our own in C major
// as a Standard MIDI File (format 1, General MIDI instruments): a flute
// melody doubled softly by a glockenspiel, a fingered bass, guitar chords and
// a light drum pattern, 13 bars at 140 beats a minute (about 22 s).
//
// Usage: make_demo_tune <output.mid>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Also written into the header as the ticks-per-quarter division, so it must fit in 16 bits; an
// eighth is 240 ticks and a bar is 1920.
constexpr int kTicksPerQuarter = 480;
constexpr int kEighth = kTicksPerQuarter / 2;
constexpr int kBar = 4 * kTicksPerQuarter;
constexpr int kTempoBpm = 140;

struct Event {
    int tick;
    // Note-offs go ahead of note-ons so that a pitch which ends at the tick where the same pitch
    // starts again is not cut short by its own release.
    int order; // at the same tick: set-up first, then note-offs, then note-ons
    std::vector<uint8_t> bytes;
};

class Track {
  public:
    void meta(int tick, uint8_t type, const std::vector<uint8_t> &data) {
        std::vector<uint8_t> b{0xFF, type};
        appendVarLen(b, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
        events_.push_back({tick, 0, b});
    }
    void name(const std::string &text) { meta(0, 0x03, {text.begin(), text.end()}); }
    void program(int channel, int program) {
        events_.push_back(
            {0, 0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}});
    }
    void controller(int channel, int number, int value) {
        events_.push_back({0,
                           0,
                           {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(number),
                            static_cast<uint8_t>(value)}});
    }
    // Queues the note-on at `tick` (order 2) and the note-off at tick + length (order 1). `length`
    // must be positive: with zero, the off would sort ahead of its own on.
    void note(int channel, int tick, int length, int pitch, int velocity) {
        const auto ch = static_cast<uint8_t>(channel);
        const auto p = static_cast<uint8_t>(pitch);
        events_.push_back(
            {tick, 2, {static_cast<uint8_t>(0x90 | ch), p, static_cast<uint8_t>(velocity)}});
        events_.push_back({tick + length, 1, {static_cast<uint8_t>(0x80 | ch), p, 0x40}});
    }

    // The track chunk: events in time order, delta times, end of track.
    std::vector<uint8_t> chunk() const {
        std::vector<Event> sorted = events_;
        // The sort is stable, so events with equal tick and order keep the order they were added
        // in. This is how the name, then the program, then the controller stay in sequence at tick
        // 0.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event &a, const Event &b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::vector<uint8_t> body;
        int last = 0;
        for (const Event &e : sorted) {
            // Each delta is measured from the previous event, and the first from tick 0. Sorting
            // keeps every delta non-negative.
            appendVarLen(body, static_cast<uint32_t>(e.tick - last));
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
            last = e.tick;
        }
        // The end-of-track meta event, at delta 0 after the last note-off.
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
        // The length counts only the body, not the eight bytes of 'MTrk' and the length itself.
        appendBe32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // Public because main also uses it for the header chunk's length.
    static void appendBe32(std::vector<uint8_t> &out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }

  private:
    // Splits v into 7-bit groups, lowest first, then emits them highest first with the top bit set
    // on all but the last. For example, 240 gives groups 0x70 and 0x01, which are written as 0x81
    // 0x70. Zero gives a single 0x00, and five groups cover any 32-bit value.
    static void appendVarLen(std::vector<uint8_t> &out, uint32_t v) {
        uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = static_cast<uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n-- > 0)
            out.push_back(static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
    }

    std::vector<Event> events_;
};

// Pitches (MIDI note numbers); 0 is a rest.
enum : int {
    // A rest emits no note, but main still advances time by its length.
    R = 0,
    G2 = 43,
    A2 = 45,
    B2 = 47,
    C3 = 48,
    D3 = 50,
    E3 = 52,
    F3 = 53,
    G3 = 55,
    A3 = 57,
    B3 = 59,
    C4 = 60,
    D4 = 62,
    E4 = 64,
    F4 = 65,
    G4 = 67,
    A4 = 69,
    B4 = 71,
    C5 = 72,
    D5 = 74,
    E5 = 76,
    F5 = 77,
    G5 = 79,
    A5 = 81,
    B5 = 83,
    C6 = 84,
    D6 = 86,
};

struct Note {
    int pitch;
    // The length in eighths. The notes of each bar in kMelody add up to eight.
    int eighths;
};

// The melody, eight eighths to a bar.
const std::vector<std::vector<Note>> kMelody = {
    {{E5, 1}, {G5, 1}, {C6, 2}, {G5, 1}, {E5, 1}, {G5, 2}},
    {{D5, 1}, {G5, 1}, {B5, 2}, {A5, 1}, {G5, 1}, {D5, 2}},
    {{C5, 1}, {E5, 1}, {A5, 2}, {G5, 1}, {E5, 1}, {C5, 2}},
    {{F5, 2}, {A5, 2}, {G5, 1}, {F5, 1}, {E5, 1}, {D5, 1}},
    {{E5, 1}, {G5, 1}, {C6, 2}, {D6, 1}, {C6, 1}, {G5, 2}},
    {{B5, 1}, {A5, 1}, {G5, 2}, {D5, 2}, {G5, 2}},
    {{A5, 1}, {G5, 1}, {F5, 1}, {A5, 1}, {C6, 2}, {A5, 2}},
    {{G5, 3}, {R, 1}, {B4, 1}, {D5, 1}, {G5, 2}},
    {{C6, 2}, {G5, 1}, {E5, 1}, {C6, 2}, {G5, 2}},
    {{A5, 1}, {B5, 1}, {C6, 1}, {A5, 1}, {E5, 2}, {A5, 2}},
    {{F5, 1}, {A5, 1}, {C6, 2}, {B5, 1}, {D6, 1}, {G5, 2}},
    {{C6, 6}, {R, 2}},
    {{G5, 1}, {E5, 1}, {C5, 1}, {G4, 1}, {C5, 4}},
};

// Chords, two to a bar (root of the bass, then the three notes of the chord).
struct Chord {
    int root;
    int notes[3];
};
constexpr Chord kC{C3, {C4, E4, G4}}, kG{G2, {B3, D4, G4}}, kAm{A2, {A3, C4, E4}},
    kF{F3, {A3, C4, F4}};
// One pair per bar: the first chord covers beats one and two, the second covers beats three and
// four. main indexes this with kMelody's bar numbers, so it needs at least as many entries.
const std::vector<std::pair<Chord, Chord>> kHarmony = {
    {kC, kC}, {kG, kG}, {kAm, kAm}, {kF, kF}, {kC, kC}, {kG, kG}, {kF, kF},
    {kG, kG}, {kC, kC}, {kAm, kAm}, {kF, kG}, {kC, kC}, {kC, kC},
};

// General MIDI programs (numbered from 0) and drum keys.
constexpr int kFlute = 73, kGlockenspiel = 9, kFingeredBass = 33, kNylonGuitar = 24;
// Drum keys, played on channel 9. The drum track sets no program.
constexpr int kKick = 36, kSnare = 38, kClosedHat = 42, kCrash = 49;

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_tune <output.mid>\n");
        return 2;
    }

    Track conductor;
    conductor.name("Pinori no sanpo");
    // 60,000,000 / 140 = 428571 microseconds per quarter, after integer division.
    constexpr uint32_t usPerQuarter = 60'000'000 / kTempoBpm;
    // Tempo meta event: three bytes, big-endian, here 0x06 0x8A 0x1B.
    conductor.meta(0, 0x51,
                   {static_cast<uint8_t>(usPerQuarter >> 16),
                    static_cast<uint8_t>(usPerQuarter >> 8), static_cast<uint8_t>(usPerQuarter)});
    // Numerator 4, denominator as a power of two (2 means a quarter), 24 MIDI clocks per click and
    // 8 thirty-seconds per quarter.
    conductor.meta(0, 0x58, {4, 2, 24, 8}); // 4/4

    // Each track owns one channel: 0 to 3 for the melodic parts and 9 for the drums.
    Track melody, sparkle, bass, guitar, drums;
    melody.name("Flute");
    melody.program(0, kFlute);
    // Controller 7 is channel volume; the values set the parts' balance.
    melody.controller(0, 7, 110);
    sparkle.name("Glockenspiel");
    sparkle.program(1, kGlockenspiel);
    sparkle.controller(1, 7, 60);
    bass.name("Bass");
    bass.program(2, kFingeredBass);
    bass.controller(2, 7, 105);
    guitar.name("Guitar");
    guitar.program(3, kNylonGuitar);
    guitar.controller(3, 7, 80);
    drums.name("Drums");
    drums.controller(9, 7, 85);

    const int bars = static_cast<int>(kMelody.size());
    for (int bar = 0; bar < bars; ++bar) {
        const int start = bar * kBar;
        int t = start;
        for (const Note &n : kMelody[static_cast<size_t>(bar)]) {
            const int len = n.eighths * kEighth;
            if (n.pitch != R) {
                // Notes that start on a quarter boundary get velocity 100 and others 88. In bar 0,
                // E5 at offset 0 gets 100, G5 at 240 gets 88 and C6 at 480 gets 100.
                const int accent = (t - start) % kTicksPerQuarter == 0 ? 100 : 88;
                // Twenty ticks are cut from each note, so an eighth sounds for 220 ticks.
                melody.note(0, t, len - 20, n.pitch, accent);
                // Notes of up to a quarter are doubled an octave higher, each doubling lasting
                // just an eighth.
                if (n.eighths <= 2) sparkle.note(1, t, kEighth, n.pitch + 12, 70);
            }
            t += len;
        }

        const bool last = bar == bars - 1;
        const auto &[first, second] = kHarmony[static_cast<size_t>(bar)];
        // The last bar holds its chord for the whole bar and skips the bass, guitar and drum
        // patterns.
        if (last) {
            // The closing chord, held.
            bass.note(2, start, kBar - 60, C3, 100);
            for (int p : first.notes)
                guitar.note(3, start, kBar - 60, p, 80);
            drums.note(9, start, kEighth, kCrash, 90);
            drums.note(9, start, kEighth, kKick, 100);
            continue;
        }
        // Bass: root, fifth, octave, fifth in quarters (two chords: root,
        // fifth each).
        for (int beat = 0; beat < 4; ++beat) {
            const Chord &c = beat < 2 ? first : second;
            static constexpr int kSteps[4] = {0, 7, 12, 7};
            const int pitch =
                c.root + (first.root == second.root ? kSteps[beat] : kSteps[beat % 2]);
            // Quarters shortened by 40 ticks, with beats one and three louder.
            bass.note(2, start + beat * kTicksPerQuarter, kTicksPerQuarter - 40, pitch,
                      beat % 2 == 0 ? 100 : 85);
        }
        // Guitar: the chord on the off-beats.
        for (int beat = 0; beat < 4; ++beat) {
            const Chord &c = beat < 2 ? first : second;
            for (int p : c.notes)
                guitar.note(3, start + beat * kTicksPerQuarter + kEighth, kEighth - 30, p, 72);
        }
        // Drums: kick on one and three, snare on two and four, hats on eighths.
        for (int e = 0; e < 8; ++e) {
            const int at = start + e * kEighth;
            drums.note(9, at, kEighth / 2, kClosedHat, e % 2 == 0 ? 70 : 50);
            if (e == 0 || e == 4) drums.note(9, at, kEighth / 2, kKick, 100);
            if (e == 2 || e == 6) drums.note(9, at, kEighth / 2, kSnare, 85);
        }
        // A crash also marks the start of bars 0 and 8.
        if (bar == 0 || bar == 8) drums.note(9, start, kEighth, kCrash, 80);
    }

    // The header chunk: 'MThd', length 6, format 1, the track count and the division, all
    // big-endian.
    std::vector<uint8_t> file{'M', 'T', 'h', 'd'};
    Track::appendBe32(file, 6);
    // The conductor comes first, as format 1 expects the tempo and time signature in the first
    // track.
    const Track *tracks[] = {&conductor, &melody, &sparkle, &bass, &guitar, &drums};
    const uint16_t count = static_cast<uint16_t>(std::size(tracks));
    file.insert(file.end(),
                {0x00, 0x01, static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count),
                 static_cast<uint8_t>(kTicksPerQuarter >> 8),
                 static_cast<uint8_t>(kTicksPerQuarter & 0xFF)});
    for (const Track *track : tracks) {
        const std::vector<uint8_t> chunk = track->chunk();
        file.insert(file.end(), chunk.begin(), chunk.end());
    }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    // Checked after close, so failures to open, write or flush all return 1.
    if (!out) {
        std::fprintf(stderr, "make_demo_tune: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
