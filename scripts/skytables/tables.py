"""Writes the merged catalogue, the named stars and the constellation figures as the engine's table texts."""

from .texts import CleanName, CsvLine, DmsText, HmsText, Number

_Positions = 6  # decimals of a position in degrees (0.0036")
_Sizes = 2  # decimals of a size in arcminutes
_Magnitudes = 2
_FigurePoints = 4  # decimals of a constellation point in degrees (0.36")

TableHeaders = {
    "ngc-types.csv": ["id", "type"],
    "NGC-IC.csv": ["id", "alpha", "delta", "magnitude", "diameter", "axisRatio", "posAngle", "Common name", "PGC",
                   "PGC2", "Messier"],
    "Messier.csv": ["id", "alpha", "delta", "magnitude", "diameter", "axisRatio", "posAngle", "Common name",
                    "NGC/IC", "PGC"],
    "caldwell.csv": ["name", "angular_dimensions", "ra", "dec", "constellation", "object_type"],
    "ongc-crossrefs.csv": ["id", "aliases"],
    "lbn_nebulae.csv": ["name", "angular_dimensions", "ra", "dec", "constellation", "object_type"],
    "ldn_nebulae.csv": ["name", "angular_dimensions", "ra", "dec", "constellation", "object_type"],
    "vdb_nebulae.csv": ["name", "angular_dimensions", "ra", "dec", "constellation", "object_type"],
    "ongc-extra.csv": ["id", "type", "ra", "dec", "major", "minor", "pa", "common", "aliases"],
    "NamedStars.csv": ["id", "alpha", "delta", "magnitude", "Spectral type", "HD", "HIP", "Common name"],
}
ConstellationTable = "constellations.csv"


def _Table(name, rows):
    lines = [",".join(TableHeaders[name])] + [CsvLine(row) for row in rows]
    return "\n".join(lines) + "\n"


def _AxisRatio(item):
    if item.MajorArcmin is None or not item.MinorArcmin:
        return ""
    return Number(item.MajorArcmin / item.MinorArcmin, 4)


def _Geometry(item):
    return [Number(item.RaDeg, _Positions), Number(item.DecDeg, _Positions), Number(item.Magnitude, _Magnitudes),
            Number(item.MajorArcmin, _Sizes), _AxisRatio(item), Number(item.PositionAngleDeg, 1)]


def _AliasList(aliases):
    return "|".join(CleanName(alias).replace("|", "/") for alias in aliases)


def _Dimensions(item):
    if item.MajorArcmin is None:
        return ""
    major = f"{Number(item.MajorArcmin, _Sizes)} arcmin"
    if item.MinorArcmin is None or Number(item.MinorArcmin, _Sizes) == Number(item.MajorArcmin, _Sizes):
        return major
    return f"{major} x {Number(item.MinorArcmin, _Sizes)} arcmin"


def _TextRow(name, item):
    known = item.RaDeg is not None and item.DecDeg is not None
    return [name, _Dimensions(item), HmsText(item.RaDeg) if known else "", DmsText(item.DecDeg) if known else "", "",
            item.Type or ""]


def _Pgc(item, index):
    return item.Pgc[index] if len(item.Pgc) > index else ""


def CatalogueTables(merged):
    """{file name: text} of the ten catalogue tables but the named stars."""
    caldwellRows = []
    for row in merged.Caldwell:
        name = f"{row.CommonName} ({row.Reference})" if row.CommonName else row.Reference
        caldwellRows.append(_TextRow(name, row.Object))
    tables = {
        "ngc-types.csv": _Table("ngc-types.csv", merged.NgcTypes),
        "NGC-IC.csv": _Table("NGC-IC.csv", [
            [item.Designation] + _Geometry(item) + [item.CommonName or "", _Pgc(item, 0), _Pgc(item, 1),
                                                    item.Messier or ""] for item in merged.NgcIc]),
        "Messier.csv": _Table("Messier.csv", [
            [item.Messier or item.Designation] + _Geometry(item) +
            [item.CommonName or "", item.Designation if item.Messier else "", _Pgc(item, 0)]
            for item in merged.Messier]),
        "caldwell.csv": _Table("caldwell.csv", caldwellRows),
        "ongc-crossrefs.csv": _Table("ongc-crossrefs.csv", [
            [designation, _AliasList(aliases)] for designation, aliases in merged.CrossReferences]),
        "ongc-extra.csv": _Table("ongc-extra.csv", [
            [item.Designation, item.Type or "", Number(item.RaDeg, _Positions), Number(item.DecDeg, _Positions),
             Number(item.MajorArcmin, _Sizes), Number(item.MinorArcmin, _Sizes), Number(item.PositionAngleDeg, 1),
             item.CommonName or "", _AliasList(item.Aliases)] for item in merged.Extra]),
    }
    for table, items in merged.Nebulae.items():
        name = f"{table}_nebulae.csv"
        tables[name] = _Table(name, [_TextRow(item.Designation, item) for item in items])
    return tables


def NamedStarsTable(stars):
    """stars: [(HIP, name, raDeg, decDeg, magnitude)]."""
    return _Table("NamedStars.csv", [
        [f"HIP {hip}", Number(ra, _Positions), Number(dec, _Positions), Number(magnitude, _Magnitudes), "", "",
         str(hip), name] for hip, name, ra, dec, magnitude in stars])


def ConstellationsTable(figures):
    """figures: [(abbreviation, name, [[(raDeg, decDeg), ...], ...])]; fields separated by ";"."""
    lines = ["abbr;name;lines"]
    for abbreviation, name, polylines in figures:
        text = "|".join(" ".join(f"{Number(ra, _FigurePoints)},{Number(dec, _FigurePoints)}" for ra, dec in line)
                        for line in polylines)
        lines.append(f"{abbreviation};{CleanName(name)};{text}")
    return "\n".join(lines) + "\n"
