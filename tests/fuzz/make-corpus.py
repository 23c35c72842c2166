#!/usr/bin/env python3
"""Writes the seed datagrams of the OSC fuzz target into tests/osc/corpus/: TUIO frames as
trackers send them, OSC of every type, and broken datagrams seen in the wild or made to hurt."""
import os
import struct
import sys


def pad(b):
    return b + b"\0" * (4 - len(b) % 4)


def string(s):
    return pad(s.encode() if isinstance(s, str) else s)


def message(address, *args):
    tags, data = ",", b""
    for a in args:
        if isinstance(a, tuple):  # (tag, packed bytes)
            tags += a[0]
            data += a[1]
        elif isinstance(a, bool):
            tags += "T" if a else "F"
        elif isinstance(a, int):
            tags += "i"
            data += struct.pack(">i", a)
        elif isinstance(a, float):
            tags += "f"
            data += struct.pack(">f", a)
        else:
            tags += "s"
            data += string(a)
    return string(address) + string(tags) + data


def bundle(*elements):
    out = b"#bundle\0" + struct.pack(">Q", 1)
    for e in elements:
        out += struct.pack(">i", len(e)) + e
    return out


def frame(alive, cursors, fseq):
    elements = [message("/tuio/2Dcur", "alive", *alive)]
    elements += [message("/tuio/2Dcur", "set", i, x, y, 0.0, 0.0, 0.0) for i, x, y in cursors]
    elements.append(message("/tuio/2Dcur", "fseq", fseq))
    return bundle(*elements)


def nested(depth):
    out = message("/deep", depth)
    for _ in range(depth):
        out = bundle(out)
    return out


seeds = {
    "frame-two-cursors": frame([1, 4], [(1, 0.5, 0.25), (4, 0.9999, 0.3)], 7),
    "frame-empty": frame([], [], 8),
    "frame-extreme-ids": frame([2**31 - 1, -2**31], [(2**31 - 1, 0.1, 0.1), (-2**31, 0.9, 0.9)], 9),
    "set-alone": message("/tuio/2Dcur", "set", 7, 0.5, 0.25, 0.0, 0.0, 0.0),
    "set-short": message("/tuio/2Dcur", "set", 3),
    "set-float-id": message("/tuio/2Dcur", "set", 3.7, 0.5, 0.5, 0.0, 0.0),
    "set-int64-id": message("/tuio/2Dcur", "set", ("h", struct.pack(">q", 5)), 0.5, 0.5, 0.0, 0.0),
    "set-nan-inf": message("/tuio/2Dcur", "set", 1, float("nan"), float("inf"), -1e30, 0.0),
    "other-profile": message("/tuio/2Dobj", "set", 1, 2, 0.5, 0.5, 0.0),
    "every-type": message("/mix", 1, 2.5, "s", ("S", string("sym")), ("b", struct.pack(">i", 3) + b"abc\0"),
                          ("h", struct.pack(">q", -1)), ("t", struct.pack(">Q", 1)), ("d", struct.pack(">d", 0.5)),
                          ("c", struct.pack(">i", 65)), ("r", b"\1\2\3\4"), ("m", b"\0\x90\x40\x7f"),
                          True, False, ("N", b""), ("I", b""), ("[", b""), 3, ("]", b"")),
    "no-type-tags": string("/bare"),
    "nested-bundles": bundle(message("/1"), bundle(message("/2"), bundle(message("/3"))), message("/4")),
    "nested-16": nested(16),
    "broken-nested-20": nested(20),
    "broken-short-blob": message("/b", ("b", struct.pack(">i", 16))),
    "broken-huge-blob": message("/b", ("b", struct.pack(">I", 0xFFFFFFFF))),
    "broken-unknown-tag": message("/x", ("x", b"")),
    "broken-element-size": bundle(message("/a"))[:16] + struct.pack(">i", 0x7FFFFFFC) + message("/a"),
    "broken-truncated-frame": frame([1], [(1, 0.5, 0.5)], 1)[:-12],
    "broken-bundle-header": b"#bundlX\0" + b"\0" * 8,
    "broken-odd-size": message("/tuio/2Dcur", "alive")[:-1],
}

out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "osc", "corpus")
os.makedirs(out_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
