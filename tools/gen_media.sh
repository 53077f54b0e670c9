#!/usr/bin/env bash
# Writes short test media into the folder given as the first argument:
#   ok/       one valid file for each of the 22 accepted extensions
#   variants/ the other sample formats, codecs and layouts that files with
#             these extensions commonly carry (variants.txt lists them)
#   bad/      files no device can play (empty, noise, text, truncated, a folder
#             and a FIFO with media extensions)
#   broken/   for each file of ok/ (and a u-law AIFF-C): empty, noise, text,
#             cut at 1 KB, 10 %, 50 % and 90 %, and its first 256 bytes zeroed
#   list/     a 0.8 s MPEG-1 program stream between two WAV files, and a 1 s
#             PAL DVD file
#   tail/     valid files followed by 2 GB of zeros (sparse: no disk used)
# Files are short (1-2 s) so that playing them to the end stays cheap.
# Needs ffmpeg, mpeg2enc and mplex (mjpegtools).
set -euo pipefail

out=${1:?usage: gen_media.sh OUTDIR}
ok=$out/ok
bad=$out/bad
stamp=$out/.complete
version=8 # bump when the set of files changes
if [[ -f $stamp && $(cat "$stamp") == "$version" ]]; then
    exit 0
fi
rm -rf "$ok" "$bad" "$out/variants" "$out/broken" "$out/list" "$out/tail"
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

# Variants: the sample formats, codecs and layouts that files with these
# extensions commonly carry, each 1.5 s (MIDI 2 s); pictures 160x120 unless
# named otherwise.
var=$out/variants
mkdir -p "$var"
# AIFF: 8, 24 and 32-bit PCM, 22.05 kHz, and AIFF-C with float, u-law and
# A-law samples (the aiff muxer writes AIFF-C for these codecs).
ff "${tone[@]}" -ac 1 -c:a pcm_s8 -f aiff "$var/aiff-8bit.aif"
ff "${tone[@]}" -ac 2 -ar 22050 -c:a pcm_s16be -f aiff "$var/aiff-22khz.aiff"
ff "${tone[@]}" -ac 2 -c:a pcm_s24be -f aiff "$var/aiff-24bit.aiff"
ff "${tone[@]}" -ac 1 -c:a pcm_s32be -f aiff "$var/aiff-32bit.aif"
ff "${tone[@]}" -ac 1 -c:a pcm_f32be -f aiff "$var/aifc-float.aifc"
ff "${tone[@]}" -ac 1 -c:a pcm_mulaw -f aiff "$var/aifc-ulaw.aifc"
ff "${tone[@]}" -ac 1 -c:a pcm_alaw -f aiff "$var/aifc-alaw.aifc"
# AIFF-C as audio editors save it: the compression type in either case and
# chunks of every kind around the sound data (NAME, ANNO, PEAK and "ID3 "
# before it, COMT and MARK after it). Built from ffmpeg's AIFF-C, whose
# FVER and COMM chunks end at byte 56, where its SSND chunk begins.
aifc_chunks() { # IN OUT TYPE
    local in=$1 to=$2 type=$3
    {
        head -c 50 "$in" | tail -c +13
        printf '%s' "$type"
        head -c 56 "$in" | tail -c +55
        printf 'NAME'; be32 6; printf 'Pinori'
        printf 'ANNO'; be32 5; printf 'tone.\x00'
        printf 'PEAK'; be32 16; be32 1; be32 0; printf '\x3f\x00\x00\x00'; be32 0
        printf 'ID3 '; be32 10; printf 'ID3\x03\x00\x00\x00\x00\x00\x00'
        tail -c +57 "$in"
        printf 'COMT'; be32 2; printf '\x00\x00'
        printf 'MARK'; be32 2; printf '\x00\x00'
    } >"$tmp/chunks"
    { printf 'FORM'; be32 $(($(stat -c %s "$tmp/chunks") + 4)); printf 'AIFC'; cat "$tmp/chunks"; } >"$to"
}
ff "${tone[@]}" -ac 2 -c:a pcm_f64be -f aiff "$tmp/f64.aifc"
aifc_chunks "$tmp/f64.aifc" "$var/aifc-fl64-chunks.aifc" fl64
aifc_chunks "$tmp/f64.aifc" "$var/aifc-FL64-chunks.aifc" FL64
ff "${tone[@]}" -ac 1 -c:a pcm_f32be -f aiff "$tmp/f32.aifc"
aifc_chunks "$tmp/f32.aifc" "$var/aifc-FL32-chunks.aifc" FL32
ff "${tone[@]}" -ac 1 -c:a pcm_mulaw -f aiff "$tmp/ulaw.aifc"
aifc_chunks "$tmp/ulaw.aifc" "$var/aifc-ULAW-chunks.aifc" ULAW
ff "${tone[@]}" -ac 1 -c:a adpcm_ima_qt -f aiff "$var/aifc-ima4.aifc"
# WAV: float, unsigned 8-bit, 24-bit, 5.1, Microsoft ADPCM, u-law, 8 kHz, and
# MP3 inside WAV (format tag 0x0055).
ff "${tone[@]}" -ac 2 -c:a pcm_f32le "$var/wav-float.wav"
ff "${tone[@]}" -ac 1 -c:a pcm_u8 "$var/wav-u8.wav"
ff "${tone[@]}" -ac 2 -c:a pcm_s24le "$var/wav-24bit.wav"
ff "${tone[@]}" -af "aformat=channel_layouts=5.1" -c:a pcm_s16le "$var/wav-5.1.wav"
ff "${tone[@]}" -ac 2 -c:a adpcm_ms "$var/wav-adpcm.wav"
ff "${tone[@]}" -ac 1 -ar 8000 -c:a pcm_mulaw "$var/wav-ulaw.wav"
ff "${tone[@]}" -ac 1 -ar 8000 -c:a pcm_s16le "$var/wav-8khz.wav"
ff "${tone[@]}" -ac 1 -c:a libmp3lame -b:a 64k -f wav "$var/wav-mp3.wav"
# Sun audio: float, A-law, 8-bit and 24-bit.
ff "${tone[@]}" -ac 1 -c:a pcm_f32be -f au "$var/au-float.au"
ff "${tone[@]}" -ac 1 -ar 8000 -c:a pcm_alaw -f au "$var/au-alaw.snd"
ff "${tone[@]}" -ac 1 -c:a pcm_s8 -f au "$var/au-8bit.au"
ff "${tone[@]}" -ac 2 -c:a pcm_s24be -f au "$var/au-24bit.au"
# MPEG audio: MP3 at 8 kHz, VBR (with its Xing header) and with an ID3v2 tag;
# Layer II at 48 and 16 kHz.
ff "${tone[@]}" -ac 1 -ar 8000 -c:a libmp3lame -b:a 16k "$var/mp3-8khz.mp3"
ff "${tone[@]}" -ac 2 -c:a libmp3lame -q:a 4 "$var/mp3-vbr.mp3"
ff "${tone[@]}" -ac 2 -c:a libmp3lame -b:a 128k -id3v2_version 3 -metadata title="Tone" \
    -metadata artist="Pinori" "$var/mp3-id3.mp3"
ff "${tone[@]}" -ac 2 -ar 48000 -c:a mp2 -b:a 192k -f mp2 "$var/mp2-48khz.mp2"
ff "${tone[@]}" -ac 1 -ar 16000 -c:a mp2 -b:a 64k -f mp2 "$var/mpa-16khz.mpa"
# Windows Media: WMA version 1, version 2 at 32 kbit/s, WMV7 video.
ff "${tone[@]}" -ac 2 -c:a wmav1 -b:a 64k -f asf "$var/wma-v1.wma"
ff "${tone[@]}" -ac 1 -c:a wmav2 -b:a 32k -f asf "$var/wma-v2-32k.wma"
ff "${pict[@]}" "${tone[@]}" -c:v wmv1 -b:v 200k -c:a wmav1 -b:a 64k -f asf "$var/wmv1.wmv"
# AVI: uncompressed RGB (written top-down) with unsigned 8-bit sound,
# Microsoft MPEG-4 v2, Motion JPEG, Cinepak and DivX-tagged MPEG-4.
ff "${pict[@]}" "${tone[@]}" -c:v rawvideo -pix_fmt bgr24 -c:a pcm_u8 -ac 1 -ar 22050 \
    "$var/avi-rgb.avi"
ff "${pict[@]}" "${tone[@]}" -c:v msmpeg4v2 -b:v 200k -c:a libmp3lame -b:a 64k \
    "$var/avi-msmpeg4v2.avi"
ff "${pict[@]}" "${tone[@]}" -c:v mjpeg -q:v 5 -pix_fmt yuvj420p -c:a pcm_s16le \
    "$var/avi-mjpeg.avi"
ff "${pict[@]}" "${tone[@]}" -c:v cinepak -c:a pcm_u8 -ac 1 -ar 22050 "$var/avi-cinepak.avi"
ff "${pict[@]}" "${tone[@]}" -c:v mpeg4 -vtag DIVX -q:v 5 -c:a libmp3lame -b:a 64k \
    "$var/avi-divx.avi"
# MPEG program streams from mpeg2enc and mplex: MPEG-1 at CIF size, MPEG-2,
# and a DVD stream (MPEG-2 at 720x576 with 48 kHz Layer II).
mpegv() { # SIZE OUT MPEG2ENC-OPTIONS...
    local size=$1 to=$2
    shift 2
    ffmpeg -hide_banner -loglevel error -nostdin -f lavfi \
        -i "testsrc=size=$size:rate=25:duration=1.5" -pix_fmt yuv420p -f yuv4mpegpipe - |
        mpeg2enc -v 0 "$@" -o "$to"
}
mpegv 352x288 "$tmp/cif.m1v" -f 0
mplex -v 0 -f 0 -o "$var/mpeg1-cif.mpg" "$tmp/cif.m1v" "$tmp/a.mp2"
mpegv 352x288 "$tmp/cif.m2v" -f 3 -b 2000
mplex -v 0 -f 3 -o "$var/mpeg2.mpeg" "$tmp/cif.m2v" "$tmp/a.mp2"
mpegv 720x576 "$tmp/dvd.m2v" -f 8
ff "${tone[@]}" -ac 2 -ar 48000 -c:a mp2 -b:a 224k -f mp2 "$tmp/dvd.mp2"
mplex -v 0 -f 8 -o "$var/dvd.mpg" "$tmp/dvd.m2v" "$tmp/dvd.mp2"
# MIDI with SMPTE time division (25 frames of 40 ticks a second): four notes
# of half a second. Its tempo event must be ignored (SMPTE time has none).
{
    printf 'MThd'; be32 6; printf '%b' '\x00\x00\x00\x01\xe7\x28'
    track='\x00\xff\x51\x03\x0f\x42\x40'
    for note in 3c 40 43 48; do
        track+="\x00\x90\x${note}\x64\x83\x74\x80\x${note}\x40"
    done
    track+='\x00\xff\x2f\x00'
    printf '%b' "$track" >"$tmp/smpte-track"
    printf 'MTrk'; be32 "$(stat -c %s "$tmp/smpte-track")"; cat "$tmp/smpte-track"
} >"$var/midi-smpte.mid"
# MIDI type 1: a tempo track, a piano track in running status (note off as
# note on with velocity 0), and a drum track (channel 10) after a SysEx
# (General MIDI on); 96 ticks a quarter at 120 bpm, 2 s.
mtrk() { # BYTES: one track chunk
    printf '%b' "$1" >"$tmp/trk"
    printf 'MTrk'; be32 "$(stat -c %s "$tmp/trk")"; cat "$tmp/trk"
}
{
    printf 'MThd'; be32 6; printf '%b' '\x00\x01\x00\x03\x00\x60'
    mtrk '\x00\xff\x58\x04\x04\x02\x18\x08\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00'
    piano='\x00\xc0\x00\x00\x90'
    for note in 3c 40 43 48; do piano+="\x${note}\x64\x60\x${note}\x00\x00"; done
    mtrk "$piano\xff\x2f\x00"
    drums='\x00\xf0\x05\x7e\x7f\x09\x01\xf7\x00\x99'
    for hit in 24 2a 26 2a 24 2a 26 2a; do drums+="\x${hit}\x64\x30\x${hit}\x00\x00"; done
    mtrk "$drums\xff\x2f\x00"
} >"$var/midi-type1.mid"
# RIFF MIDI with a LIST INFO chunk after the data.
{
    printf 'RIFF'; le32 $((4 + 8 + mlen + pad + 8 + 4 + 8 + 8)); printf 'RMID'
    printf 'data'; le32 "$mlen"; cat "$tmp/song.mid"
    if ((pad)); then printf '\x00'; fi
    printf 'LIST'; le32 $((4 + 8 + 8)); printf 'INFO'
    printf 'INAM'; le32 8; printf 'Pinori\x00\x00'
} >"$var/song-list.rmi"

# A 0.8 s MPEG-1 program stream with sound (160x120, Layer II) between two
# WAV files: the list must play through.
lst=$out/list
mkdir -p "$lst"
ff "${tone[@]}" -t 1 -ac 1 -c:a pcm_s16le "$lst/1-before.wav"
ffmpeg -hide_banner -loglevel error -nostdin "${pict[@]}" -t 0.8 -pix_fmt yuv420p \
    -f yuv4mpegpipe - | mpeg2enc -v 0 -f 0 -a 1 -b 600 -o "$tmp/short.m1v"
ff "${tone[@]}" -t 0.8 -ac 2 -c:a mp2 -b:a 192k -f mp2 "$tmp/short.mp2"
mplex -v 0 -f 0 -o "$lst/2-short.mpg" "$tmp/short.m1v" "$tmp/short.mp2"
ff "${tone[@]}" -t 1 -ac 1 -c:a pcm_s16le "$lst/3-after.wav"
# A PAL DVD file of 1 s, as ffmpeg writes one: its multiplexer sends the
# pictures half a second ahead of their time.
ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=1" -f lavfi -i "sine=frequency=440:duration=1" \
    -target pal-dvd "$lst/dvd.mpeg"

# Valid files followed by 2 GB of zeros, as sparse files.
tail=$out/tail
mkdir -p "$tail"
for f in "$ok/tone.mp3" "$ok/clip.mpg"; do
    cp "$f" "$tail/"
    truncate -s +2G "$tail/$(basename "$f")"
done

# The broken set: each file of ok/ (and the u-law AIFF-C, which takes another
# demuxer) emptied, replaced by noise or text, cut short, or with its first
# 256 bytes zeroed. The noise is the same on every run.
brk=$out/broken
mkdir -p "$brk"
n=0
for f in "$ok"/* "$var/aifc-ulaw.aifc"; do
    name=$(basename "$f")
    ext=${name##*.}
    [[ $name == aifc-ulaw.aifc ]] && ext=ulaw.aifc
    size=$(stat -c %s "$f")
    n=$((n + 1))
    : >"$brk/empty.$ext"
    ffmpeg -hide_banner -loglevel error -nostdin -f lavfi \
        -i "anoisesrc=seed=$n:sample_rate=8192:duration=0.5" -f u8 -c:a pcm_u8 - \
        >"$brk/noise.$ext"
    printf 'This is a text file, not a song.\n' >"$brk/text.$ext"
    head -c 1024 "$f" >"$brk/cut1k.$ext"
    for p in 10 50 90; do head -c $((size * p / 100)) "$f" >"$brk/cut$p.$ext"; done
    cp "$f" "$brk/zerohead.$ext"
    dd if=/dev/zero of="$brk/zerohead.$ext" bs=256 count=1 conv=notrunc status=none
done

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
# A WAV file whose codec (format tag 0x7777) nothing here knows.
cp "$ok/tone.wav" "$bad/unknown-codec.wav"
printf '\x77\x77' | dd of="$bad/unknown-codec.wav" bs=1 seek=20 conv=notrunc status=none
mkdir "$bad/folder.mp3"
mkfifo "$bad/pipe.wav"

echo "$version" >"$stamp"
