#!/usr/bin/env python3
"""Prints the day records of every .dat file below the given folders as
dates and values: an Orvane record's key is the date as YYYYMMDD, a DZH
record's key the seconds from 1970-01-01 to that day (told apart by the
"userdata" folder). Each record is 8 bytes, key then single-precision
value, both little-endian."""
import datetime
import os
import struct
import sys


def day_of(key, dzh):
    if dzh:
        return (datetime.date(1970, 1, 1) + datetime.timedelta(seconds=key)).isoformat()
    return "%04d-%02d-%02d" % (key // 10000, key // 100 % 100, key % 100)


for top in sys.argv[1:]:
    for folder, _, names in sorted(os.walk(top)):
        for name in sorted(n for n in names if n.lower().endswith(".dat")):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            dzh = os.sep + "userdata" + os.sep in path
            records = [struct.unpack_from("<If", data, i) for i in range(0, len(data) - 7, 8)]
            shown = ", ".join("%s %g" % (day_of(k, dzh), round(v, 6)) for k, v in records)
            print("%s: %s" % (os.path.relpath(path, os.path.dirname(top)), shown))
