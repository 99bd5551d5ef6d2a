"""Merges OpenNGC and Stellarium's deep-sky catalogue into the rows of the catalogue tables.

OpenNGC gives every NGC and IC object (its duplicate rows become aliases of their master). Every Stellarium record
that carries one of the designations below becomes one object too: the record of an NGC or IC object lends that
object its Messier and Caldwell numbers, its other designations (as aliases), its common name and its type; any
other record becomes an object of its own, designated by its first designation in this order."""

import collections
import dataclasses
import math

from .texts import Designation

# Stellarium's catalogues that make an object, in order of precedence, with the designation each gives.
DesignationForms = [("M", "M{}"), ("NGC", "NGC {}"), ("IC", "IC {}"), ("C", "C{}"), ("Sh2", "Sh2-{}"),
                    ("B", "Barnard {}"), ("LBN", "LBN {}"), ("LDN", "LDN {}"), ("VdB", "VdB {}"), ("Mel", "Mel {}"),
                    ("Cr", "Cr {}"), ("Tr", "Tr {}"), ("St", "St {}"), ("Ru", "Ru {}")]
_Forms = dict(DesignationForms)
AliasCatalogues = [name for name, _ in DesignationForms if name not in ("M", "NGC", "IC", "C")]
NebulaTables = {"LBN": "lbn", "LDN": "ldn", "VdB": "vdb"}

# The Caldwell list names its one object made of two catalogue objects (NGC 869 and NGC 884) so.
CaldwellNames = {14: "The Perseus Double Cluster"}
CaldwellCount = 109


def Designations(record, catalogues):
    return [_Forms[name].format(record.Numbers[name]) for name in catalogues if name in record.Numbers]


@dataclasses.dataclass
class CatalogueObject:
    """One object of the merged catalogue, before it is written to a table."""
    Designation: str
    RaDeg: float | None
    DecDeg: float | None
    Magnitude: float | None
    MajorArcmin: float | None
    MinorArcmin: float | None
    PositionAngleDeg: float | None
    Type: str | None
    CommonName: str | None = None
    Aliases: list = dataclasses.field(default_factory=list)
    Messier: str | None = None  # for an NGC or IC object, its Messier designation
    Pgc: list = dataclasses.field(default_factory=list)

    def AddAlias(self, alias):
        if alias != self.Designation and alias not in self.Aliases:
            self.Aliases.append(alias)


@dataclasses.dataclass
class Caldwell:
    Number: int
    Reference: str  # the designation of a known object, or a catalogue reference in words
    CommonName: str | None
    Object: CatalogueObject  # the known object, or a new one with its geometry, type and aliases


@dataclasses.dataclass
class MergedCatalogue:
    NgcTypes: list  # (designation, type) of every NGC and IC designation, duplicates included
    NgcIc: list  # CatalogueObject, NGC and IC objects
    Messier: list  # CatalogueObject, M1 ... M110
    Caldwell: list  # Caldwell, C1 ... C109
    CrossReferences: list  # (designation, [aliases]) of objects known from the three tables above
    Nebulae: dict  # "lbn", "ldn", "vdb" -> [CatalogueObject]
    Extra: list  # CatalogueObject, every other object


def _FromRecord(record, designation):
    return CatalogueObject(Designation=designation, RaDeg=record.RaDeg, DecDeg=record.DecDeg,
                           Magnitude=record.Magnitude, MajorArcmin=record.MajorArcmin, MinorArcmin=record.MinorArcmin,
                           PositionAngleDeg=record.PositionAngleDeg, Type=record.TypeText)


class _Names:
    """Stellarium's common names by (catalogue, id); the best of several is the one most sources give."""

    def __init__(self, names):
        self._byKey = collections.defaultdict(list)
        for order, name in enumerate(names):
            self._byKey[(name.Catalogue, name.Id.upper())].append((-name.Score, order, name.Name))

    def Best(self, records):
        found = []
        for record in records:
            found += self._byKey.get(("", str(record.Number)), [])
            for catalogue, value in record.Numbers.items():
                found += self._byKey.get((catalogue, str(value).upper()), [])
        return min(found)[2] if found else None


def Merge(ngcRows, records, names):
    """The merged catalogue from OpenNGC's rows (duplicates marked), Stellarium's records and its names."""
    names = _Names(names)
    rowsByDesignation = {row.Designation: row for row in ngcRows}
    openNgcMessier = {row.Messier for row in ngcRows if row.Messier}
    masters = {}  # every NGC or IC designation -> its object
    ngcObjects = []
    for row in ngcRows:
        if row.IsNgcOrIc and not row.MasterOf:
            item = CatalogueObject(Designation=row.Designation, RaDeg=row.RaDeg, DecDeg=row.DecDeg,
                                   Magnitude=row.Magnitude, MajorArcmin=row.MajorArcmin,
                                   MinorArcmin=row.MinorArcmin, PositionAngleDeg=row.PositionAngleDeg,
                                   Type=row.TypeCode, CommonName=row.CommonNames[0] if row.CommonNames else None,
                                   Messier=row.Messier, Pgc=row.Pgc)
            masters[row.Designation] = item
            ngcObjects.append(item)
    aliases = collections.defaultdict(list)  # id(object) -> designations it gains beyond its own row
    for row in ngcRows:
        if row.MasterOf:
            master = masters[_MasterDesignation(rowsByDesignation, row.Designation)]
            aliases[id(master)].append(row.Designation)
            masters[row.Designation] = master

    messierOnlyRows = {row.Messier: row for row in ngcRows if row.Messier and not row.IsNgcOrIc}
    recordsOf = collections.defaultdict(list)  # id(NGC or IC object) -> the Stellarium records that name it
    messierOnly, caldwell, extra = [], collections.defaultdict(list), []
    nebulae = {table: [] for table in NebulaTables.values()}
    for record in records:
        ngcIc = Designations(record, ["NGC", "IC"])
        if ngcIc:
            item = _KnownObject(masters, ngcObjects, ngcIc[0], record, aliases)
            if not recordsOf[id(item)]:
                item.Type = record.TypeText  # Stellarium's types are finer than KStars' ones
            recordsOf[id(item)].append(record)
            aliases[id(item)] += [name for name in ngcIc[1:] if name not in masters]
            aliases[id(item)] += Designations(record, AliasCatalogues)
            messier = f"M{record.Numbers['M']}" if "M" in record.Numbers else None
            if messier and not item.Messier and messier not in openNgcMessier:
                item.Messier = messier
        elif "M" in record.Numbers:
            item = _MessierOnly(record, messierOnlyRows.get(f"M{record.Numbers['M']}"), names)
            messierOnly.append(item)
            aliases[id(item)] += Designations(record, AliasCatalogues)
        elif "C" in record.Numbers:
            item = None
        elif any(name in record.Numbers for name in AliasCatalogues):
            primary, *others = Designations(record, AliasCatalogues)
            item = _FromRecord(record, primary)
            item.CommonName = names.Best([record])
            item.Aliases = others
            table = NebulaTables.get(next(name for name in AliasCatalogues if name in record.Numbers))
            (nebulae[table] if table and not others else extra).append(item)
            continue
        else:
            continue
        if "C" in record.Numbers:
            caldwell[record.Numbers["C"]].append((record, item))

    for item in ngcObjects:
        item.CommonName = names.Best(recordsOf.get(id(item), [])) or item.CommonName
    messierObjects = {int(item.Messier[1:]): item for item in reversed(ngcObjects) if item.Messier}
    messierObjects.update({int(item.Designation[1:]): item for item in messierOnly})
    caldwellRows = _CaldwellRows(caldwell, names)
    known = ngcObjects + messierOnly + [row.Object for row in caldwellRows if row.Object.Aliases]
    return MergedCatalogue(
        NgcTypes=[(row.Designation, row.TypeCode if row.MasterOf else masters[row.Designation].Type)
                  for row in ngcRows if row.IsNgcOrIc] +
                 [(item.Designation, item.Type) for item in ngcObjects if item.Designation not in rowsByDesignation],
        NgcIc=ngcObjects,
        Messier=[messierObjects[number] for number in sorted(messierObjects)],
        Caldwell=caldwellRows,
        CrossReferences=[(item.Designation, _Unique(aliases[id(item)] + item.Aliases, item))
                         for item in known if aliases[id(item)] or item.Aliases],
        Nebulae=nebulae,
        Extra=extra)


def _Unique(names, item):
    unique = []
    for name in names:
        if name not in unique and name != item.Designation:
            unique.append(name)
    return unique


def _MessierOnly(record, row, names):
    """A Messier object outside NGC and IC: OpenNGC's position and size when it lists the object."""
    item = _FromRecord(record, f"M{record.Numbers['M']}")
    if row:
        item = dataclasses.replace(item, RaDeg=row.RaDeg, DecDeg=row.DecDeg,
                                   Magnitude=row.Magnitude if row.Magnitude is not None else item.Magnitude,
                                   MajorArcmin=row.MajorArcmin, MinorArcmin=row.MinorArcmin,
                                   PositionAngleDeg=row.PositionAngleDeg)
    item.CommonName = names.Best([record]) or (row.CommonNames[0] if row and row.CommonNames else None)
    return item


def _MasterDesignation(rowsByDesignation, designation):
    seen = set()
    while rowsByDesignation[designation].MasterOf and designation not in seen:
        seen.add(designation)
        designation = rowsByDesignation[designation].MasterOf
    return designation


def _KnownObject(masters, ngcObjects, designation, record, aliases):
    """The object an NGC or IC designation of Stellarium names: OpenNGC's (its first component when OpenNGC lists
    only the components of a multiple object), else a new one made from the record."""
    if designation in masters:
        return masters[designation]
    component = next((name for name in masters if name.startswith(designation + " ")), None)
    if component:
        item = masters[component]
        aliases[id(item)].append(designation)
    else:
        item = _FromRecord(record, designation)
        ngcObjects.append(item)
    masters[designation] = item
    return item


def _CaldwellRows(caldwell, names):
    rows = []
    for number in range(1, CaldwellCount + 1):
        entries = caldwell.get(number)
        if not entries:
            raise ValueError(f"Stellarium's catalogue has no object numbered C{number}")
        records = [record for record, _ in entries]
        if len(entries) > 1:
            rows.append(Caldwell(Number=number, Reference=f"Caldwell {number}",
                                 CommonName=CaldwellNames.get(number) or names.Best(records),
                                 Object=_Spanning(records, f"C{number}")))
            continue
        record, known = entries[0]
        if known:
            rows.append(Caldwell(Number=number, Reference=known.Designation,
                                 CommonName=names.Best(records) or known.CommonName, Object=known))
            continue
        item = _FromRecord(record, f"C{number}")
        item.Aliases = Designations(record, AliasCatalogues)
        reference = (f"Sharpless {record.Numbers['Sh2']}" if "Sh2" in record.Numbers
                     else item.Aliases[0] if item.Aliases else f"Caldwell {number}")
        rows.append(Caldwell(Number=number, Reference=reference, CommonName=names.Best(records), Object=item))
    return rows


def _UnitVector(raDeg, decDeg):
    ra, dec = math.radians(raDeg), math.radians(decDeg)
    return (math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec))


def _Spanning(records, designation):
    """One object covering several records: centred on their mean direction, as long as the largest separation of
    two of them plus the largest of their sizes."""
    vectors = [_UnitVector(record.RaDeg, record.DecDeg) for record in records]
    mean = [sum(v[axis] for v in vectors) for axis in range(3)]
    spanDeg = max(math.degrees(math.acos(max(-1.0, min(1.0, sum(a * b for a, b in zip(v, w))))))
                  for v in vectors for w in vectors)
    size = max((record.MajorArcmin or 0.0) for record in records)
    item = _FromRecord(records[0], designation)
    item.RaDeg = math.degrees(math.atan2(mean[1], mean[0])) % 360.0
    item.DecDeg = math.degrees(math.atan2(mean[2], math.hypot(mean[0], mean[1])))
    item.MajorArcmin, item.MinorArcmin, item.PositionAngleDeg = spanDeg * 60.0 + size, size or None, None
    item.Magnitude = min((record.Magnitude for record in records if record.Magnitude is not None), default=None)
    return item
