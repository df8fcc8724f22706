#!/bin/sh
# Makes a demo set of the program's 21 sound files in DIR: a soft chime for
# the start-up sound and the spoken page number for each narration.
# Needs ffmpeg and espeak-ng. A demo only: never installed by default.
#   tools/make-demo-media.sh DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$1
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "2020.mp4": a soft two-note chime, two seconds.
ffmpeg -loglevel error -y -f lavfi \
    -i "aevalsrc=0.4*exp(-3*t)*(sin(2*PI*660*t)+0.6*sin(2*PI*990*t)):s=44100:d=2" \
    -c:a aac -b:a 96k "$dir/2020.mp4"

speak() { # text, output file
    espeak-ng -w "$work/speech.wav" "$1"
    ffmpeg -loglevel error -y -i "$work/speech.wav" -c:a aac -b:a 64k "$2"
}
for n in 1 2 3 4 5 6 7 8 9 10 11; do
    speak "Book one, page $n" "$dir/$n.m4a"
done
for n in 1 2 3 4 5 6 7 8 9; do
    speak "Book two, page $n" "$dir/a$n.m4a"
done
echo "demo sounds written to $dir"
