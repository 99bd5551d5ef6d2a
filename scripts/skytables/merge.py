"""Merges OpenNGC and Stellarium's deep-sky catalogue into the rows of the catalogue tables.

OpenNGC gives every NGC and IC object (its duplicate rows become aliases of their master). Every Stellarium record
that carries one of the designations below becomes one object too: the record of an NGC or IC object lends that
object its Messier and Caldwell numbers, its other designations (as aliases), its common name and its type; any
other record becomes an object of its own, designated by its first designation in this order."""

import collections
import dataclasses
import math

from .skyplace import SkyPlace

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
    Place: SkyPlace
    Type: str | None
    CommonName: str | None = None
    Aliases: list = dataclasses.field(default_factory=list)
    Messier: str | None = None  # for an NGC or IC object, its Messier designation
    Pgc: list = dataclasses.field(default_factory=list)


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
    return CatalogueObject(Designation=designation, Place=record.Place, Type=record.TypeText)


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
    masters, ngcObjects, aliases = _OpenNgcObjects(ngcRows, rowsByDesignation)
    messierOnlyRows = {row.Messier: row for row in ngcRows if row.Messier and not row.IsNgcOrIc}
    recordsOf = collections.defaultdict(list)  # id(NGC or IC object) -> the Stellarium records that name it
    messierOnly, caldwell, extra = [], collections.defaultdict(list), []
    nebulae = {table: [] for table in NebulaTables.values()}
    for record in records:
        ngcIc = Designations(record, ["NGC", "IC"])
        if ngcIc:
            item = _KnownObject(masters, ngcObjects, ngcIc[0], record, aliases)
            if not recordsOf[id(item)]:
                item.Type = _RefinedType(item.Type, record.TypeText)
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
    # Of two NGC or IC objects with one Messier number, the first makes the Messier row.
    messierObjects = {int(item.Messier[1:]): item for item in reversed(ngcObjects) if item.Messier}
    messierObjects.update({int(item.Designation[1:]): item for item in messierOnly})
    caldwellRows = _CaldwellRows(caldwell, names)
    known = ngcObjects + messierOnly + [row.Object for row in caldwellRows if row.Object.Aliases]
    everyObject = known + [item for items in nebulae.values() for item in items] + extra
    claims = _Claims(everyObject)
    crossReferences = []
    for item in known:
        kept = claims.Aliases(item, aliases[id(item)] + item.Aliases)
        if kept:
            crossReferences.append((item.Designation, kept))
    for item in extra:
        item.Aliases = claims.Aliases(item, item.Aliases)
    return MergedCatalogue(
        NgcTypes=[(row.Designation, row.TypeCode if row.DuplicateOf else masters[row.Designation].Type)
                  for row in ngcRows if row.IsNgcOrIc] +
                 [(item.Designation, item.Type) for item in ngcObjects if item.Designation not in rowsByDesignation],
        NgcIc=ngcObjects,
        Messier=[messierObjects[number] for number in sorted(messierObjects)],
        Caldwell=caldwellRows,
        CrossReferences=crossReferences,
        Nebulae=nebulae,
        Extra=extra)


def _OpenNgcObjects(ngcRows, rowsByDesignation):
    """OpenNGC's NGC and IC objects in table order; every NGC and IC designation mapped to its object; and the
    designations of duplicate rows, by id() of their master's object."""
    masters, ngcObjects = {}, []
    for row in ngcRows:
        if row.IsNgcOrIc and not row.DuplicateOf:
            item = CatalogueObject(Designation=row.Designation, Place=row.Place, Type=row.TypeCode,
                                   CommonName=row.CommonNames[0] if row.CommonNames else None, Messier=row.Messier,
                                   Pgc=row.Pgc)
            masters[row.Designation] = item
            ngcObjects.append(item)
    aliases = collections.defaultdict(list)
    for row in ngcRows:
        if row.DuplicateOf:
            master = masters[_MasterDesignation(rowsByDesignation, row.Designation)]
            aliases[id(master)].append(row.Designation)
            masters[row.Designation] = master
    return masters, ngcObjects, aliases


class _Claims:
    """Hands each designation to one object: the object it designates, else the first that lists it as an alias
    (Stellarium sometimes gives one designation to two records: each record keeps its own object)."""

    def __init__(self, objects):
        self._owner = {}
        for item in objects:
            for name in [item.Designation] + ([item.Messier] if item.Messier else []):
                self._owner.setdefault(name, id(item))

    def Aliases(self, item, names):
        kept = []
        for name in names:
            if self._owner.setdefault(name, id(item)) == id(item) and name != item.Designation and name not in kept:
                kept.append(name)
        return kept


# Types that say little: KStars' "gaseous nebula" and Stellarium's catch-alls.
_VagueTypes = {"Other", "Neb", "Star cluster", "Interstellar matter", "Emission object", "Part of a galaxy",
               "Region of the sky"}
_TypeFamilies = [
    {"G", "GPair", "GTrpl", "GGroup", "Active galaxy", "Radio galaxy", "Interacting galaxy", "Quasar",
     "Possible quasar", "BL Lac object", "Blazar", "Galaxy cluster"},
    {"OCl", "GCl", "*Ass", "Cl+N"},
    {"*", "**", "Symbiotic star", "Emission-line star"},
]


def _RefinedType(openNgcType, stellariumType):
    """OpenNGC's type of an NGC or IC object, or Stellarium's where that says more: where OpenNGC's is vague, or
    where both are of one family (Stellarium tells active and interacting galaxies from the others)."""
    if stellariumType in _VagueTypes:
        return openNgcType
    if openNgcType in _VagueTypes or any({openNgcType, stellariumType} <= family for family in _TypeFamilies):
        return stellariumType
    return openNgcType


def _MessierOnly(record, row, names):
    """A Messier object outside NGC and IC: OpenNGC's position and size when it lists the object."""
    item = _FromRecord(record, f"M{record.Numbers['M']}")
    if row:
        magnitude = row.Place.Magnitude if row.Place.Magnitude is not None else item.Place.Magnitude
        item.Place = dataclasses.replace(row.Place, Magnitude=magnitude)
    item.CommonName = names.Best([record]) or (row.CommonNames[0] if row and row.CommonNames else None)
    return item


def _MasterDesignation(rowsByDesignation, designation):
    seen = set()
    while rowsByDesignation[designation].DuplicateOf and designation not in seen:
        seen.add(designation)
        designation = rowsByDesignation[designation].DuplicateOf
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
    vectors = [_UnitVector(record.Place.RaDeg, record.Place.DecDeg) for record in records]
    mean = [sum(v[axis] for v in vectors) for axis in range(3)]
    spanDeg = max(math.degrees(math.acos(max(-1.0, min(1.0, sum(a * b for a, b in zip(v, w))))))
                  for v in vectors for w in vectors)
    size = max((record.Place.MajorArcmin or 0.0) for record in records)
    magnitudes = [record.Place.Magnitude for record in records if record.Place.Magnitude is not None]
    item = _FromRecord(records[0], designation)
    item.Place = SkyPlace(RaDeg=math.degrees(math.atan2(mean[1], mean[0])) % 360.0,
                          DecDeg=math.degrees(math.atan2(mean[2], math.hypot(mean[0], mean[1]))),
                          Magnitude=min(magnitudes, default=None), MajorArcmin=spanDeg * 60.0 + size,
                          MinorArcmin=size or None)
    return item
