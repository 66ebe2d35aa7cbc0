"""Prints a PDF's Flate streams decompressed, one after another."""
import re
import sys
import zlib

data = open(sys.argv[1], "rb").read()
for match in re.finditer(rb"stream\r?\n", data):
    start = match.end()
    try:
        sys.stdout.write(zlib.decompressobj().decompress(data[start:]).decode("latin-1"))
    except zlib.error:
        continue
