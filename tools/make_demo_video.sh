#!/usr/bin/env bash
# Makes a short video of our character bouncing across a colourful, slowly
# changing background, with a little arpeggio as its sound: AVI, 320 x 240,
# Motion JPEG at 25 frames a second and 16-bit PCM. Every frame differs from
# the one before it (the character and the background both move).
#
# Usage: make_demo_video.sh OUTPUT.avi [SECONDS] [CHARACTER.jpg]
set -euo pipefail

out=${1:?usage: make_demo_video.sh OUTPUT.avi [SECONDS] [CHARACTER.jpg]}
seconds=${2:-6}
here=$(cd "$(dirname "$0")" && pwd)
character=${3:-$here/../resources/art/character.jpg}

# The background: four colours drifting around a 320 x 240 gradient.
background="gradients=s=320x240:r=25:d=$seconds:c0=0xff6fa8:c1=0xffd84a:c2=0x5ad1ff:c3=0x8cff7a:n=4:speed=0.03"
# The character at 60 %, its cyan backdrop keyed out, sliding from side to
# side while it hops.
character_fx="scale=108:120,colorkey=0x00ffff:0.18:0.04"
place="x=(W-w)/2+100*sin(2*PI*t/3):y=H-h-4-60*abs(sin(PI*t*1.6))"
# The sound: a C major arpeggio, four notes a second, each plucked and
# fading, over a soft low C on every half second.
semis="4*eq(mod(floor(t*4)\,4)\,1)+7*eq(mod(floor(t*4)\,4)\,2)+12*eq(mod(floor(t*4)\,4)\,3)"
voice="0.30*exp(-12*mod(t\,0.25))*sin(2*PI*523.25*pow(2\,($semis)/12)*t)"
low="0.20*exp(-5*mod(t\,0.5))*sin(2*PI*130.81*t)"
sound="aevalsrc=exprs=$voice+$low:s=22050:d=$seconds"

tmp="$out.tmp.avi"
ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "$background" \
    -loop 1 -framerate 25 -t "$seconds" -i "$character" \
    -f lavfi -i "$sound" \
    -filter_complex "[1:v]$character_fx[ch];[0:v][ch]overlay=$place:shortest=1,format=yuvj420p[v]" \
    -map "[v]" -map 2:a -c:v mjpeg -q:v 4 -c:a pcm_s16le -ac 1 -t "$seconds" "$tmp"
mv -f "$tmp" "$out"
