#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A Game Boy on the cable through the link protocol of `--link exec:`.

Usage: exec_gameboy.py REPORT [stop=N] [garbage] [bytes=FILE]

Prints one small picture (initialise, one data packet of 640 bytes, status,
the empty data packet, print), writing one character per clock pulse and
reading the answer bit after each, then writes to REPORT a line of the bytes
it sent (hex) and a line of the answer levels, one per pulse. With stop=N it quits
("q") in the middle of byte N; with garbage it mixes characters the
protocol ignores into its output. With bytes=FILE it sends FILE's bytes
instead of its picture.
"""
import sys


def packet(command, data=b""):
    body = bytes([command, 0, len(data) & 0xFF, len(data) >> 8]) + data
    checksum = sum(body) & 0xFFFF
    return b"\x88\x33" + body + bytes([checksum & 0xFF, checksum >> 8, 0, 0])


def picture():
    return bytes((i * 7 + (i >> 5)) & 0xFF for i in range(640))


def session():
    return (packet(0x01) + packet(0x04, picture()) + packet(0x0F) + packet(0x04)
            + packet(0x02, bytes([1, 0x13, 0xE4, 0x40])))


def main():
    report = sys.argv[1]
    stop = None
    garbage = False
    stream = session()
    for argument in sys.argv[2:]:
        if argument.startswith("stop="):
            stop = int(argument[5:])
        elif argument == "garbage":
            garbage = True
        elif argument.startswith("bytes="):
            with open(argument[6:], "rb") as file:
                stream = file.read()
    out, answers = sys.stdout, sys.stdin
    sent = []
    levels = []
    for index, byte in enumerate(stream):
        for bit in range(8):
            if stop is not None and index == stop and bit == 3:
                break
            if garbage:
                out.write(" x\n")
            out.write("1" if (byte >> (7 - bit)) & 1 else "0")
            out.flush()
            answer = answers.read(1)
            if answer not in ("0", "1"):
                sys.exit("no answer from the PC")
            levels.append(answer)
        else:
            sent.append("%02x" % byte)
            out.write("..")
            out.flush()
            continue
        break
    out.write("q")
    out.flush()
    with open(report, "w") as file:
        file.write(" ".join(sent) + "\n" + "".join(levels) + "\n")


main()
