"""Reads the Hipparcos stars of Stellarium's star catalogues ("stars_0_0v0_8.cat" ... "stars_2_0v0_8.cat") and the
western sky culture's star names, constellation names and constellation lines.

A catalogue file cuts the sky into the triangles of a subdivided icosahedron; each star is stored as an offset from
its triangle's centre on the tangent plane, in integer units of one scale shared by all triangles of the file. A
Hipparcos record is 28 bytes, little-endian: the HIP number in its first 3 bytes, the two offsets as 4-byte numbers
at bytes 4 and 8, and the magnitude step in byte 13. Proper motions are ignored: positions are at J2000.
"""

import math
import os
import re
import struct

from .stellarium_dso import CatalogueError

HipparcosFiles = ["stars_0_0v0_8.cat", "stars_1_0v0_8.cat", "stars_2_0v0_8.cat"]
_FileMagic = 0x835F040A
_HeaderBytes = 32
_RecordBytes = 28
_MaxPosition = 0x7FFFFFFF
_Header = struct.Struct("<8i")
_Record = struct.Struct("<I2i")  # HIP number and component byte, the two offsets


def _Normalized(v):
    length = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / length, v[1] / length, v[2] / length)


def _Add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def _Sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _Dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _Cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _IcosahedronTriangles():
    golden = 0.5 * (1 + math.sqrt(5))
    b = 1 / math.sqrt(1 + golden * golden)
    a = b * golden
    corners = [(a, -b, 0), (a, b, 0), (-a, b, 0), (-a, -b, 0), (0, a, -b), (0, a, b), (0, -a, b), (0, -a, -b),
               (-b, 0, a), (b, 0, a), (b, 0, -a), (-b, 0, -a)]
    faces = [(1, 0, 10), (0, 1, 9), (0, 9, 6), (9, 8, 6), (0, 7, 10), (6, 7, 0), (7, 6, 3), (6, 8, 3), (11, 10, 7),
             (7, 3, 11), (3, 2, 11), (2, 3, 8), (10, 11, 4), (2, 4, 11), (5, 4, 2), (2, 8, 5), (4, 1, 10),
             (4, 5, 1), (5, 9, 1), (8, 9, 5)]
    return [(corners[i], corners[j], corners[k]) for i, j, k in faces]


def _Zones(level):
    """The triangles of the grid at a level, in the files' zone order (each triangle split into four, depth first)."""
    zones = []

    def Visit(depth, c0, c1, c2):
        if depth == level:
            zones.append((c0, c1, c2))
            return
        e0, e1, e2 = _Normalized(_Add(c1, c2)), _Normalized(_Add(c2, c0)), _Normalized(_Add(c0, c1))
        Visit(depth + 1, c0, e2, e1)
        Visit(depth + 1, e2, c1, e0)
        Visit(depth + 1, e1, e0, c2)
        Visit(depth + 1, e0, e1, e2)

    for c0, c1, c2 in _IcosahedronTriangles():
        Visit(0, c0, c1, c2)
    return zones


def _ZoneFrames(level):
    """Each zone's centre and its two tangent axes, the axes scaled to one coordinate unit."""
    frames = []
    scale = 0.0
    for corners in _Zones(level):
        centre = _Normalized(_Add(_Add(corners[0], corners[1]), corners[2]))
        axis0 = _Normalized(_Cross((0.0, 0.0, 1.0), centre))
        axis1 = _Cross(centre, axis0)
        for corner in corners:
            mu0 = _Dot(_Sub(corner, centre), axis0)
            mu1 = _Dot(_Sub(corner, centre), axis1)
            f = 1 / math.sqrt(1 - mu0 * mu0 - mu1 * mu1)
            scale = max(scale, abs(mu0) * f, abs(mu1) * f)
        frames.append((centre, axis0, axis1))
    scale /= _MaxPosition
    return [(centre, tuple(x * scale for x in axis0), tuple(x * scale for x in axis1))
            for centre, axis0, axis1 in frames]


def ReadHipparcosStars(starsDir, wanted):
    """{HIP number: (raDeg, decDeg, magnitude)} for the wanted HIP numbers found in the catalogue files."""
    found = {}
    for name in HipparcosFiles:
        path = os.path.join(starsDir, name)
        data = open(path, "rb").read()
        if len(data) < _HeaderBytes:
            raise CatalogueError(f"{path} is too short for a star catalogue")
        magic, recordType, _major, _minor, level, magMin, magRange, magSteps = _Header.unpack_from(data)
        if magic & 0xFFFFFFFF != _FileMagic or recordType != 0 or not 0 <= level <= 8 or magSteps <= 0:
            raise CatalogueError(f"{path} is not a little-endian Hipparcos star catalogue")
        zoneCount = 20 << (2 * level)
        counts = struct.unpack_from(f"<{zoneCount}I", data, _HeaderBytes)
        start = _HeaderBytes + 4 * zoneCount
        if start + sum(counts) * _RecordBytes != len(data):
            raise CatalogueError(f"{path}: its zone sizes do not add up to its length")
        frames = _ZoneFrames(level)
        offset = start
        for zone, count in enumerate(counts):
            for _ in range(count):
                hipAndComponent, x0, x1 = _Record.unpack_from(data, offset)
                hip = hipAndComponent & 0xFFFFFF
                if hip in wanted and hip not in found:
                    centre, axis0, axis1 = frames[zone]
                    v = _Normalized(tuple(c + a0 * x0 + a1 * x1 for c, a0, a1 in zip(centre, axis0, axis1)))
                    magnitude = (magMin + data[offset + 13] * magRange / magSteps) / 1000.0
                    found[hip] = (math.degrees(math.atan2(v[1], v[0])) % 360.0,
                                  math.degrees(math.asin(max(-1.0, min(1.0, v[2])))), magnitude)
                offset += _RecordBytes
    return found


_StarName = re.compile(r'^\s*(\d+)\|_\("(.*)"\)\s*(.*)$')


def ReadIauStarNames(path, references):
    """[(HIP, name)] in file order: for each star, the first name whose references include one of `references`."""
    names, seen = [], set()
    for line in open(path, encoding="utf-8"):
        match = _StarName.match(line.rstrip("\n"))
        if not match:
            continue
        hip = int(match.group(1))
        cited = {part.strip() for part in match.group(3).split(",")}
        if hip not in seen and cited & references:
            seen.add(hip)
            names.append((hip, match.group(2).strip()))
    return names


def ReadConstellationLines(path):
    """[(abbreviation, [(hipA, hipB), ...])] in file order."""
    figures = []
    for line in open(path, encoding="utf-8"):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        count = int(fields[1])
        stars = [int(field) for field in fields[2:]]
        if len(stars) != 2 * count:
            raise CatalogueError(f"{path}: {fields[0]} lists {len(stars)} stars for {count} lines")
        figures.append((fields[0], list(zip(stars[0::2], stars[1::2]))))
    return figures


_ConstellationName = re.compile(r'^(\S+)\s+"([^"]*)"')


def ReadConstellationNames(path):
    """{abbreviation: English name}."""
    names = {}
    for line in open(path, encoding="utf-8"):
        match = _ConstellationName.match(line)
        if match:
            names[match.group(1)] = match.group(2)
    return names
