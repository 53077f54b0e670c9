#!/usr/bin/env bash
# Writes short test media into the folder given as the first argument:
#   ok/     one valid file for each of the 22 accepted extensions
#   bad/    files no device can play (empty, noise, text, truncated, a folder
#           and a FIFO with media extensions)
# Files are short (1-2 s) so that playing them to the end stays cheap.
# Needs ffmpeg, mpeg2enc and mplex (mjpegtools).
set -euo pipefail

out=${1:?usage: gen_media.sh OUTDIR}
ok=$out/ok
bad=$out/bad
stamp=$out/.complete
version=5 # bump when the set of files changes
if [[ -f $stamp && $(cat "$stamp") == "$version" ]]; then
    exit 0
fi
rm -rf "$ok" "$bad"
mkdir -p "$ok" "$bad"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
# 1.5 s of a 440 Hz tone; 1.5 s of a solid blue 160x120 picture at 25 fps.
tone=(-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.5")
pict=(-f lavfi -i "color=c=0x2050d0:size=160x120:rate=25:duration=1.5")

# Sound.
ff "${tone[@]}" -ac 1 -c:a pcm_s16le "$ok/tone.wav"
ff "${tone[@]}" -ac 1 -c:a pcm_s16be -f au "$ok/tone.au"
ff "${tone[@]}" -ac 1 -ar 8000 -c:a pcm_mulaw -f au "$ok/tone.snd"
ff "${tone[@]}" -ac 1 -c:a pcm_s16be -f aiff "$ok/tone.aif"
ff "${tone[@]}" -ac 2 -c:a pcm_s16be -f aiff "$ok/tone.aiff"
# AIFF-C: the aiff muxer writes the AIFC form for a codec other than
# big-endian PCM ('sowt': little-endian PCM).
ff "${tone[@]}" -ac 1 -c:a pcm_s16le -f aiff "$ok/tone.aifc"
# MPEG audio: CBR MP3 without a Xing header, Layer II, and MP3 with a header.
ff "${tone[@]}" -ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 "$ok/tone.mp3"
ff "${tone[@]}" -ac 2 -c:a mp2 -b:a 192k -f mp2 "$ok/tone.mp2"
ff "${tone[@]}" -ac 1 -c:a mp2 -b:a 96k -f mp2 "$ok/tone.mpa"
ff "${tone[@]}" -ac 1 -c:a libmp3lame -b:a 64k -f mp3 "$ok/tone.mpga"
# Windows Media sound.
ff "${tone[@]}" -ac 2 -c:a wmav2 -b:a 64k -f asf "$ok/tone.wma"

# Pictures with sound. ASF files come from ffmpeg: GStreamer's asfmux writes
# broken start times.
ff "${pict[@]}" "${tone[@]}" -c:v wmv2 -b:v 200k -c:a wmav2 -b:a 64k -f asf "$ok/clip.asf"
ff "${pict[@]}" "${tone[@]}" -c:v wmv2 -b:v 200k -c:a wmav2 -b:a 64k -f asf "$ok/clip.wmv"
ff "${pict[@]}" -c:v wmv2 -b:v 200k -f asf "$ok/clip.wm"
# AVI with MPEG-4 video whose pixels are twice as wide as high (the picture
# shows 320x120) and MP3 sound.
ff "${pict[@]}" "${tone[@]}" -vf setsar=2/1 -c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 64k \
    "$ok/clip.avi"
# MPEG-1 video from mpeg2enc (the libav MPEG-1 encoder of this release is
# broken), as an elementary stream and multiplexed with Layer II sound.
ffmpeg -hide_banner -loglevel error -nostdin "${pict[@]}" -pix_fmt yuv420p \
    -f yuv4mpegpipe - | mpeg2enc -v 0 -f 0 -a 1 -b 600 -o "$tmp/v.m1v"
ff "${tone[@]}" -ac 2 -c:a mp2 -b:a 192k -f mp2 "$tmp/a.mp2"
cp "$tmp/v.m1v" "$ok/clip.m1v"
mplex -v 0 -f 0 -o "$tmp/av.mpg" "$tmp/v.m1v" "$tmp/a.mp2"
cp "$tmp/av.mpg" "$ok/clip.mpg"
cp "$tmp/av.mpg" "$ok/clip.mpeg"
# (With video alone, or with low-rate mono sound, mpegpsdemux reports a
# duration well short of a stream this small and cannot seek into its later
# part.)
cp "$tmp/av.mpg" "$ok/clip.mpe"

# MIDI, written by hand: format 0, one track, 96 ticks per quarter note at the
# default 120 bpm, four notes of a quarter each (2 s), then end of track.
midi_track() {
    local ev=""
    for note in 3c 40 43 48; do
        ev+="\x00\x90\x${note}\x64" # at once: note on, velocity 100
        ev+="\x60\x80\x${note}\x40" # 96 ticks later: note off
    done
    ev+="\x00\xff\x2f\x00" # end of track
    printf '%b' "$ev"
}
midi_track >"$tmp/track"
tlen=$(stat -c %s "$tmp/track")
be32() { printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)))"; }
le32() { printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
{
    printf 'MThd'; be32 6; printf '%b' '\x00\x00\x00\x01\x00\x60'
    printf 'MTrk'; be32 "$tlen"; cat "$tmp/track"
} >"$tmp/song.mid"
cp "$tmp/song.mid" "$ok/song.mid"
cp "$tmp/song.mid" "$ok/song.midi"
# RIFF MIDI: the standard MIDI file as the "data" chunk of a RIFF "RMID" form.
mlen=$(stat -c %s "$tmp/song.mid")
pad=$((mlen % 2))
{
    printf 'RIFF'; le32 $((4 + 8 + mlen + pad)); printf 'RMID'
    printf 'data'; le32 "$mlen"; cat "$tmp/song.mid"
    ((pad)) && printf '\x00'
} >"$ok/song.rmi"

# Bad files.
: >"$bad/empty.mp3"
head -c 4096 /dev/urandom >"$bad/noise.wav"
head -c 4096 /dev/urandom >"$bad/noise.mpg"
printf 'This is a text file, not a song.\n' >"$bad/text.mp3"
printf 'MThd\x00\x00\x00\x06garbage' >"$bad/notes.mid"
head -c 44 "$ok/tone.wav" >"$bad/header-only.wav"
head -c 300 "$ok/clip.avi" >"$bad/truncated.avi"
head -c 200 "$ok/clip.asf" >"$bad/truncated.wmv"
head -c 20 "$ok/tone.aiff" >"$bad/truncated.aiff"
mkdir "$bad/folder.mp3"
mkfifo "$bad/pipe.wav"

echo "$version" >"$stamp"
