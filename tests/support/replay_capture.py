#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A game replayed from a capture, through the link protocol of `--link exec:`.

Usage: replay_capture.py CAPTURE REPORT [polls=N]

Sends every packet of CAPTURE (one packet a line, hex, the last two bytes
being the printer's answers there; `//` lines name them) as the Game Boy
sent it, with 00 00 in the answer bytes. The status polls that followed a
print in the capture are not sent: after each print it polls the status
itself, as the game did, until the printer says done (0x04 without busy),
at most N times (default 1000). Writes to REPORT one line a packet sent:
the command and the two answer bytes read, in hex.
"""
import sys

BIT = "."  # one bit time without a pulse
BYTE_GAP = BIT * 2
PACKET_GAP = BIT * 16


def status_packet():
    return bytes([0x88, 0x33, 0x0F, 0, 0, 0, 0x0F, 0, 0, 0])


def packets(path):
    result = []
    for line in open(path):
        line = line.strip()
        if not line or line.startswith("//"):
            continue
        data = bytes.fromhex(line)
        result.append(data[:-2] + b"\x00\x00")
    return result


# The level the PC answered after the last pulse: what the next one reads.
line = "0"


def send(packet):
    """Clocks one packet out; returns the bytes read back."""
    global line
    out, answers = sys.stdout, sys.stdin
    read = []
    for byte in packet:
        value = 0
        for bit in range(8):
            value = value << 1 | (line == "1")
            out.write("1" if (byte >> (7 - bit)) & 1 else "0")
            out.flush()
            line = answers.read(1)
            if line not in ("0", "1"):
                sys.exit("no answer from the PC")
        read.append(value)
        out.write(BYTE_GAP)
    out.write(PACKET_GAP)
    out.flush()
    return read


def main():
    capture, report = sys.argv[1], sys.argv[2]
    polls = 1000
    for argument in sys.argv[3:]:
        if argument.startswith("polls="):
            polls = int(argument[6:])
    lines = []
    after_print = False

    def exchange(packet):
        read = send(packet)
        lines.append("%02x %02x %02x" % (packet[2], read[-2], read[-1]))
        return read[-1]

    for packet in packets(capture):
        command = packet[2]
        if command == 0x0F and after_print:
            continue
        after_print = False
        exchange(packet)
        if command != 0x02:
            continue
        after_print = True
        for _ in range(polls):
            status = exchange(status_packet())
            if status & 0x04 and not status & 0x02:
                break
    sys.stdout.write("q")
    sys.stdout.flush()
    with open(report, "w") as file:
        file.write("\n".join(lines) + "\n")


main()
