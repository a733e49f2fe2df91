#!/usr/bin/env python3
# Mailbox files of a post office for scripts/bench.sh: MAILDIR and a number of records.
import struct, sys
# MAIL.BOX of N records from PETROV to IVANOV: every other one over (kind 14, received, sent
# item closed), the others waiting (kind 11); IVANOV.BOX and PETROV.BOX to match.
mail, n = sys.argv[1], int(sys.argv[2])
rec, ivanov, petrov = bytearray(), bytearray(), bytearray()
pos = 0
for i in range(n):
    over = i % 2 == 0
    stamp = bytes([1 + i % 28, 1 + (i // 28) % 12, 100 + (i // 336) % 27, (i // 3600) % 24, (i // 60) % 60, i % 60])
    subject = b"letter %d" % i
    body = (bytes([6, 14 if over else 11, 6]) + stamp + b"\x07PETROV " + b"\x03AAA" +
            struct.pack("<IhhhiB", 0, 0, 1, 0, pos, len(subject)) + subject + b"\x00" +
            b"\x01IVANOV AAA" + stamp + bytes([7 if over else 2]))
    rec += body
    ivanov += bytes([6, 6]) + stamp + struct.pack("<iB", pos, 7 if over else 2)
    petrov += bytes([8, 6]) + stamp + struct.pack("<iB", pos, 13 if over else 11)
    pos += len(body)
open(f"{mail}/MAIL.BOX", "wb").write(rec)
open(f"{mail}/IVANOV.BOX", "wb").write(ivanov)
open(f"{mail}/PETROV.BOX", "wb").write(petrov)
