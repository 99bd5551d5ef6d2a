"""Reads OpenNGC as KStars ships it: the SQLite catalogue "OpenNGC.kscat", one row per NGC or IC designation (and
the two Messier objects outside both), with KStars' numeric object types.

OpenNGC keeps a row for every designation, also for those that name an object already listed under another one.
Such a duplicate has no type of its own here (KStars' "unknown") and the position of the object it repeats; it
becomes an alias of that master row instead of an object.
"""

import collections
import dataclasses
import re
import sqlite3

from .texts import Designation

UnknownType = 255
# KStars' object types, written as OpenNGC's type codes.
TypeCodes = {0: "*", 3: "OCl", 4: "GCl", 5: "Neb", 6: "PN", 7: "SNR", 8: "G", 13: "*Ass", 14: "GGroup", 17: "**"}
DuplicateType = "Dup"
UnknownTypeCode = "Other"

# The parts of KStars' long name that are other catalogues' designations; the rest are common names.
_Identifier = re.compile(r"^(?:PGC|UGC|MCG|ESO|CGCG|NGC|IC|M)\s?\d", re.IGNORECASE)
_Messier = re.compile(r"^M\s*(\d+)$")


@dataclasses.dataclass
class NgcRow:
    Designation: str  # "NGC 224", "IC 80 NED01", "M40"
    KStarsType: int
    RaDeg: float | None
    DecDeg: float | None
    Magnitude: float | None
    MajorArcmin: float | None
    MinorArcmin: float | None
    PositionAngleDeg: float | None
    CommonNames: list
    Pgc: list  # "PGC 2557" ...
    Messier: str | None  # "M31"
    MasterOf: str | None = None  # for a duplicate row, the designation of the row it repeats

    @property
    def IsNgcOrIc(self):
        return self.Designation.startswith(("NGC ", "IC "))

    @property
    def TypeCode(self):
        if self.MasterOf:
            return DuplicateType
        return TypeCodes.get(self.KStarsType, UnknownTypeCode)


def ReadOpenNgc(path):
    """The rows in table order, duplicates marked with their master."""
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        cursor = connection.execute(
            "SELECT catalog_identifier, name, long_name, type, ra, dec, magnitude, major_axis, minor_axis, "
            "position_angle FROM cat ORDER BY rowid")
        rows = [_Row(*values) for values in cursor]
    except sqlite3.DatabaseError as error:
        raise RuntimeError(f"{path} is not KStars' OpenNGC catalogue: {error}") from None
    finally:
        connection.close()
    _MarkDuplicates(rows)
    return rows


def _Row(identifier, name, longName, kstarsType, ra, dec, magnitude, major, minor, angle):
    parts = [part.strip() for part in (longName or "").split(",") if part.strip()]
    messier = _Messier.match(name or "")
    return NgcRow(Designation=Designation(identifier), KStarsType=kstarsType, RaDeg=ra, DecDeg=dec,
                  Magnitude=magnitude, MajorArcmin=major or None, MinorArcmin=minor or None,
                  PositionAngleDeg=angle, CommonNames=[part for part in parts if not _Identifier.match(part)],
                  Pgc=[part for part in parts if part.upper().startswith("PGC")],
                  Messier=f"M{int(messier.group(1))}" if messier else None)


def _MarkDuplicates(rows):
    atPosition = collections.defaultdict(list)
    for row in rows:
        if row.IsNgcOrIc and row.RaDeg is not None and row.DecDeg is not None:
            atPosition[(row.RaDeg, row.DecDeg)].append(row)
    for group in atPosition.values():
        if len(group) < 2:
            continue
        master = next((row for row in group if row.KStarsType != UnknownType), group[0])
        for row in group:
            if row is not master and row.KStarsType == UnknownType:
                row.MasterOf = master.Designation
