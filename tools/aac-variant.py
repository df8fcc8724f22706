#!/usr/bin/env python3
"""Makes AAC files in encodings that Debian's own encoders do not write, from
an AAC-LC file that ffmpeg wrote (sound in an MPEG-4 file, its index after
the sound):

  --priming N       the edit list starts the sound N samples into the stream
                    (ffmpeg writes 1024; other encoders write 2112), and ends
                    it where it ended before;
  --duration N      the edit list's sound lasts N samples (in the track's own
                    rate) from its start;
  --he-aac RATE     the decoder configuration names HE-AAC (SBR) at RATE Hz
                    around the AAC-LC core, as an HE-AAC encoder signals it;
                    the frames carry no SBR data, so a decoder plays the core
                    at RATE.

Only the index changes; the sound's bytes stay where they are.

Usage: aac-variant.py INPUT OUTPUT [--priming N] [--duration N] [--he-aac RATE]
"""
import argparse
import struct
import sys

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts"}
RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350]


class Box:
    def __init__(self, kind, payload=b"", children=None, prefix=b""):
        self.kind = kind
        self.payload = payload  # leaf boxes
        self.children = children  # container boxes
        self.prefix = prefix  # bytes before the children (stsd, mp4a)

    def serialize(self):
        body = self.prefix + b"".join(c.serialize() for c in self.children) if self.children is not None else self.payload
        return struct.pack(">I4s", 8 + len(body), self.kind) + body

    def find(self, *path):
        if not path:
            return [self]
        found = []
        for child in self.children or []:
            if child.kind == path[0]:
                found += child.find(*path[1:])
        return found


def parse(data):
    boxes, at = [], 0
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at : at + 8])
        if size < 8 or at + size > len(data):
            sys.exit("aac-variant: a box the tool does not read (64-bit or cut short)")
        body = data[at + 8 : at + size]
        if kind in CONTAINERS:
            boxes.append(Box(kind, children=parse(body)))
        elif kind == b"stsd":
            boxes.append(Box(kind, prefix=body[:8], children=parse(body[8:])))
        elif kind == b"mp4a":
            boxes.append(Box(kind, prefix=body[:28], children=parse(body[28:])))
        else:
            boxes.append(Box(kind, payload=body))
        at += size
    return boxes


def read_descriptor(data, at):
    tag, at, length = data[at], at + 1, 0
    for _ in range(4):
        byte, at = data[at], at + 1
        length = length << 7 | byte & 0x7F
        if not byte & 0x80:
            break
    return tag, data[at : at + length], at + length


def descriptor(tag, body):
    n = len(body)
    return bytes([tag, 0x80 | n >> 21 & 0x7F, 0x80 | n >> 14 & 0x7F, 0x80 | n >> 7 & 0x7F, n & 0x7F]) + body


def replace_decoder_config(esds_payload, config):
    # ES_Descriptor { ES_ID, flags, DecoderConfigDescriptor { 13 bytes, DecoderSpecificInfo }, SLConfig }
    version, es = esds_payload[:4], esds_payload[4:]
    tag, es_body, _ = read_descriptor(es, 0)
    if tag != 3 or es_body[2] != 0:
        sys.exit("aac-variant: an ES descriptor with options the tool does not read")
    tag, dc_body, after_dc = read_descriptor(es_body, 3)
    if tag != 4:
        sys.exit("aac-variant: no decoder configuration")
    tag, _, _ = read_descriptor(dc_body, 13)
    if tag != 5:
        sys.exit("aac-variant: no decoder specific information")
    new_dc = descriptor(4, dc_body[:13] + descriptor(5, config))
    return version + descriptor(3, es_body[:3] + new_dc + es_body[after_dc:])


def bits(*fields):
    value, count = 0, 0
    for width, field in fields:
        value, count = value << width | field, count + width
    pad = -count % 8
    return (value << pad).to_bytes((count + pad) // 8, "big")


def he_aac_config(old_config, rate):
    value = int.from_bytes(old_config[:2], "big")
    if value >> 11 != 2:
        sys.exit("aac-variant: the input is not AAC-LC")
    core_rate, channels = value >> 7 & 0xF, value >> 3 & 0xF
    if rate not in RATES:
        sys.exit("aac-variant: no sampling frequency index for %d Hz" % rate)
    # AOT 5 (SBR), core rate, channels, extension rate, then AOT 2 (LC) and its GASpecificConfig
    return bits((5, 5), (4, core_rate), (4, channels), (4, RATES.index(rate)), (5, 2), (3, 0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--priming", type=int)
    parser.add_argument("--duration", type=int)
    parser.add_argument("--he-aac", type=int, metavar="RATE")
    options = parser.parse_args()

    top = parse(open(options.input, "rb").read())
    kinds = [box.kind for box in top]
    if b"moov" not in kinds or b"mdat" not in kinds or kinds.index(b"moov") < kinds.index(b"mdat"):
        sys.exit("aac-variant: the index must follow the sound (ffmpeg without +faststart)")
    moov = top[kinds.index(b"moov")]
    tracks = [t for t in moov.find(b"trak") if t.find(b"mdia", b"minf", b"stbl", b"stsd", b"mp4a")]
    if len(tracks) != 1:
        sys.exit("aac-variant: exactly one AAC track is needed")
    track = tracks[0]

    if options.priming is not None or options.duration is not None:
        elst = track.find(b"edts", b"elst")
        if len(elst) != 1:
            sys.exit("aac-variant: no edit list")
        payload = elst[0].payload
        version, count = payload[0], struct.unpack(">I", payload[4:8])[0]
        if version != 0 or count != 1:
            sys.exit("aac-variant: an edit list the tool does not read")
        duration, media_time = struct.unpack(">Ii", payload[8:16])
        movie_scale = struct.unpack(">I", moov.find(b"mvhd")[0].payload[12:16])[0]
        media_scale = struct.unpack(">I", track.find(b"mdia", b"mdhd")[0].payload[12:16])[0]
        start = media_time if options.priming is None else options.priming
        if options.duration is not None:
            duration = options.duration * movie_scale // media_scale
        else:
            duration -= (start - media_time) * movie_scale // media_scale
        elst[0].payload = payload[:8] + struct.pack(">Ii", duration, start) + payload[16:]
    if options.he_aac:
        esds = track.find(b"mdia", b"minf", b"stbl", b"stsd", b"mp4a", b"esds")[0]
        es = esds.payload[4:]
        _, es_body, _ = read_descriptor(es, 0)
        _, dc_body, _ = read_descriptor(es_body, 3)
        _, old_config, _ = read_descriptor(dc_body, 13)
        esds.payload = replace_decoder_config(esds.payload, he_aac_config(old_config, options.he_aac))

    with open(options.output, "wb") as out:
        for box in top:
            out.write(box.serialize())


if __name__ == "__main__":
    main()
