"""Small stand-ins for the packages' files, written by the tests: an OpenNGC SQLite catalogue, a Stellarium deep-sky
catalogue with its names, Hipparcos star files and the western sky culture's files."""

import gzip
import math
import os
import sqlite3
import struct

from skytables.stellarium_dso import CatalogueFields, TextFields


def WriteOpenNgc(path, rows):
    """rows: (catalog_identifier, name, long_name, type, ra, dec, magnitude, major, minor, pa)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    connection = sqlite3.connect(path)
    connection.execute("CREATE TABLE cat(hash, oid, type INT, ra REAL, dec REAL, magnitude REAL, name TEXT, "
                       "long_name TEXT, catalog_identifier TEXT, major_axis REAL, minor_axis REAL, "
                       "position_angle REAL, flux REAL, trixel INT, catalog INT)")
    connection.executemany("INSERT INTO cat(catalog_identifier, name, long_name, type, ra, dec, magnitude, "
                           "major_axis, minor_axis, position_angle) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    connection.commit()
    connection.close()


def _Text(text):
    if text is None:
        return struct.pack(">I", 0xFFFFFFFF)
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def DsoRecord(number, raDeg, decDeg, vMag=99.0, typeCode=0, majorDeg=0.0, minorDeg=0.0, angle=0, **numbers):
    """One record of a version 3.16 catalogue; numbers: catalogue name -> number (or text for the text fields)."""
    data = struct.pack(">I4dI", number, math.radians(raDeg), math.radians(decDeg), 99.0, vMag, typeCode)
    data += _Text("")
    data += struct.pack(">2dI6d", majorDeg, minorDeg, angle, 99.0, 0, 0, 0, 0, 0)
    for name in CatalogueFields:
        value = numbers.get(name)
        data += _Text(value or "") if name in TextFields else struct.pack(">I", value or 0)
    return data


def WriteDsoCatalog(path, records, version="3.16"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(gzip.compress(_Text(version) + _Text("standard") + b"".join(records), mtime=0))


def WriteText(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


HipparcosMagic = 0x835F040A


def WriteHipparcosFile(path, stars, magMin=-2000, magRange=10000, magSteps=256):
    """A level-0 Hipparcos star file; stars: (zone 0..19, HIP, x0, x1, magnitude step)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    counts = [0] * 20
    for zone, *_ in stars:
        counts[zone] += 1
    data = struct.pack("<8i", HipparcosMagic - (1 << 32), 0, 0, 0, 0, magMin, magRange, magSteps)
    data += struct.pack("<20I", *counts)
    for zone, hip, x0, x1, step in sorted(stars, key=lambda star: star[0]):
        record = struct.pack("<I2iBB", hip, x0, x1, 0, step)
        data += record + bytes(28 - len(record))
    with open(path, "wb") as out:
        out.write(data)


def WriteConstellationBounds(path, outlines):
    """outlines: (name, [(raHours, decDeg), ...]), written closed as KStars writes them."""
    lines = []
    for name, points in outlines:
        lines.append(f":{name}")
        lines += [f"{ra:12.7f} {dec:12.7f} 1" for ra, dec in points + points[:1]]
    WriteText(path, "\n".join(lines) + "\n")
