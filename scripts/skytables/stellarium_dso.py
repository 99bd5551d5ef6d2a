"""Reads Stellarium's deep-sky catalogue "catalog.dat" and its common names "names.dat".

"catalog.dat" is a (usually gzip-compressed) Qt data stream, big-endian: a version text and an edition text, then
one record per object. Its layout changes with the version, so only the version checked here is read. Floating
point fields are stored as 8-byte doubles; a text is a 4-byte byte length (0xFFFFFFFF for none) and UTF-16BE.
"""

import dataclasses
import gzip
import math
import re
import struct

SupportedVersion = "3.16"

# The catalogue numbers of a record in their stored order, and which of them are texts rather than 4-byte numbers.
CatalogueFields = ["NGC", "IC", "M", "C", "B", "Sh2", "VdB", "RCW", "LDN", "LBN", "Cr", "Mel", "PGC", "UGC", "Ced",
                   "Arp", "VV", "PK", "PNG", "SNRG", "ACO", "HCG", "ESO", "VdBH", "DWB", "Tr", "St", "Ru", "VdBHa"]
TextFields = {"Ced", "PK", "PNG", "SNRG", "ACO", "HCG", "ESO", "VdBH"}
NoMagnitude = 99.0

# Stellarium's object types by number, written as the catalogue's short codes where one exists, else in words
# (words that still sort the object into the right family: "galaxy", "cluster", "nebula" ...).
TypeTexts = ["G", "Active galaxy", "Radio galaxy", "Interacting galaxy", "Quasar", "Star cluster", "OCl", "GCl",
             "*Ass", "Star cloud", "Neb", "PN", "DrkN", "RfN", "Bipolar nebula", "EmN", "Cl+N", "HII", "SNR",
             "Interstellar matter", "Emission object", "BL Lac object", "Blazar", "Molecular cloud",
             "Young stellar object", "Possible quasar", "Possible planetary nebula", "Protoplanetary nebula", "*",
             "Symbiotic star", "Emission-line star", "Supernova candidate", "Supernova remnant candidate",
             "Galaxy cluster", "Part of a galaxy", "Region of the sky", "Other"]


class CatalogueError(Exception):
    """The input file is not what the generator reads; the message names the file and the fault."""


@dataclasses.dataclass
class DsoRecord:
    Number: int  # Stellarium's own object number
    RaDeg: float
    DecDeg: float
    Magnitude: float | None  # visual, else blue; None when the catalogue gives neither
    TypeCode: int
    MajorArcmin: float | None
    MinorArcmin: float | None
    PositionAngleDeg: float | None
    Numbers: dict  # catalogue name (CatalogueFields) -> number or text; only those the record has

    @property
    def TypeText(self):
        return TypeTexts[self.TypeCode] if 0 <= self.TypeCode < len(TypeTexts) else "Other"


class _Stream:
    def __init__(self, data, path):
        self.data, self.pos, self.path = data, 0, path

    def Unpack(self, layout):
        try:
            values = layout.unpack_from(self.data, self.pos)
        except struct.error:
            raise CatalogueError(f"{self.path} ends inside a record") from None
        self.pos += layout.size
        return values

    def Text(self):
        (length,) = self.Unpack(_U32)
        if length == 0xFFFFFFFF:
            return None
        if length % 2 or self.pos + length > len(self.data):
            raise CatalogueError(f"{self.path} holds a damaged text at byte {self.pos - 4}")
        text = self.data[self.pos:self.pos + length].decode("utf-16-be")
        self.pos += length
        return text

    def AtEnd(self):
        return self.pos >= len(self.data)


_U32 = struct.Struct(">I")
_Head = struct.Struct(">I4dI")
_Shape = struct.Struct(">2dI6d")
_Numbers14 = struct.Struct(">14I")
_Numbers2 = struct.Struct(">2I")
_Numbers5 = struct.Struct(">5I")


def ReadDsoCatalog(path):
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    stream = _Stream(data, path)
    version = stream.Text()
    if version != SupportedVersion:
        raise CatalogueError(f"{path} is a deep-sky catalogue of version {version!r}; only version "
                             f"{SupportedVersion} is read (Debian 12's stellarium-data)")
    stream.Text()  # edition
    records = []
    while not stream.AtEnd():
        records.append(_ReadRecord(stream))
    return records


def _ReadRecord(stream):
    number, ra, dec, bMag, vMag, typeCode = stream.Unpack(_Head)
    stream.Text()  # morphological type
    major, minor, angle = stream.Unpack(_Shape)[:3]
    values = list(stream.Unpack(_Numbers14))
    values.append(stream.Text())
    values += stream.Unpack(_Numbers2)
    values += [stream.Text() for _ in range(7)]
    values += stream.Unpack(_Numbers5)
    numbers = {name: value for name, value in zip(CatalogueFields, values) if value}
    magnitude = vMag if vMag < NoMagnitude else bMag if bMag < NoMagnitude else None
    return DsoRecord(Number=number, RaDeg=math.degrees(ra) % 360.0, DecDeg=math.degrees(dec),
                     Magnitude=magnitude, TypeCode=typeCode,
                     MajorArcmin=major * 60.0 if major > 0 else None,
                     MinorArcmin=minor * 60.0 if minor > 0 else None,
                     PositionAngleDeg=float(angle) if major > 0 and minor > 0 and minor < major else None,
                     Numbers=numbers)


# names.dat: catalogue prefix in columns 1-5, the number in 6-20, then _("name") and an optional "# sources".
_NameLine = re.compile(r'^_\("(.*)"\)\s*(?:#\s*(.*))?$')
_PrefixFields = {name.upper(): name for name in CatalogueFields}


@dataclasses.dataclass
class DsoName:
    Catalogue: str  # a CatalogueFields name, or "" for Stellarium's own object number
    Id: str
    Name: str
    Score: int  # how many sources give the name, a well-known name ("WK") counting three


def ReadDsoNames(path):
    names = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        match = _NameLine.match(line[20:].strip())
        if not match:
            raise CatalogueError(f"{path}: cannot read the name line {line!r}")
        prefix = line[:5].strip().upper()
        catalogue = _PrefixFields.get(prefix, "") if prefix else ""
        if prefix and not catalogue:
            continue
        sources = [source.strip() for source in (match.group(2) or "").split(",") if source.strip()]
        names.append(DsoName(Catalogue=catalogue, Id=line[5:20].strip(), Name=match.group(1).strip(),
                             Score=sum(3 if source == "WK" else 1 for source in sources)))
    return names
