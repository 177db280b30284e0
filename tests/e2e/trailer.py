#!/usr/bin/env python3
"""The frame's trailer made and checked by Python's own hmac and hashlib, for the tests that check
the programs against an implementation that is not their own.

  trailer.py seal KEY-FILE < lines of "FRAME-HEX COUNTER"   prints each datagram's hex
  trailer.py check KEY-FILE < lines of DATAGRAM-HEX         prints "proven COUNTER FRAME-HEX",
                                                            or "not proven", for each

The key is SHA-256 of the passphrase, the key file's first line; the trailer is the counter, 8
bytes least significant first, then the first 16 bytes of HMAC-SHA-256 over the frame and the
counter.
"""
import hashlib
import hmac
import struct
import sys


def key_of(path):
    with open(path, encoding="utf-8") as file:
        passphrase = file.read().splitlines()[0]
    return hashlib.sha256(passphrase.encode("utf-8")).digest()


def mac(key, data):
    return hmac.new(key, data, hashlib.sha256).digest()[:16]


def main():
    command, path = sys.argv[1], sys.argv[2]
    key = key_of(path)
    for line in sys.stdin.read().split("\n"):
        if not line:
            continue
        if command == "seal":
            frame_hex, counter = line.split()
            data = bytes.fromhex(frame_hex) + struct.pack("<Q", int(counter))
            print((data + mac(key, data)).hex())
        else:
            datagram = bytes.fromhex(line)
            data, tag = datagram[:-16], datagram[-16:]
            if len(datagram) < 24 or not hmac.compare_digest(tag, mac(key, data)):
                print("not proven")
            else:
                counter = struct.unpack("<Q", data[-8:])[0]
                print(f"proven {counter} {data[:-8].hex()}")


main()
