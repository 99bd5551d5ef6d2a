"""Reads the packages' files and gives every table's text."""

import os

from . import constellation_bounds, constellations, merge, openngc, stellarium_dso, stellarium_stars, tables
from .files import CatalogueError

# The table naming the packages the tables were generated from, and their versions.
SourcesTable = "sources.csv"

# References of the western sky culture's star names that mark the IAU's names: its Catalog of Star Names and its
# "Naming Stars" list.
IauReferences = {"6", "12"}


def GenerateTables(kstarsDir, stellariumDir):
    ngcRows = openngc.ReadOpenNgc(os.path.join(kstarsDir, "OpenNGC.kscat"))
    nebulae = os.path.join(stellariumDir, "nebulae", "default")
    records = stellarium_dso.ReadDsoCatalog(os.path.join(nebulae, "catalog.dat"))
    names = stellarium_dso.ReadDsoNames(os.path.join(nebulae, "names.dat"))
    bounds = constellation_bounds.ReadConstellationBounds(os.path.join(kstarsDir, "cbounds.dat"))
    result = tables.CatalogueTables(merge.Merge(ngcRows, records, names), bounds)

    culture = os.path.join(stellariumDir, "skycultures", "western")
    starNames = stellarium_stars.ReadIauStarNames(os.path.join(culture, "star_names.fab"), IauReferences)
    lines = stellarium_stars.ReadConstellationLines(os.path.join(culture, "constellationship.fab"))
    figureNames = stellarium_stars.ReadConstellationNames(os.path.join(culture, "constellation_names.eng.fab"))
    wanted = {hip for hip, _ in starNames} | {hip for _, segments in lines for pair in segments for hip in pair}
    starsDir = os.path.join(stellariumDir, "stars", "default")
    stars = stellarium_stars.ReadHipparcosStars(starsDir, wanted)
    missing = sorted(wanted - stars.keys())
    if missing:
        raise CatalogueError(f"The Hipparcos star files in {starsDir} lack the stars HIP "
                             f"{', '.join(map(str, missing[:10]))}")
    result["NamedStars.csv"] = tables.NamedStarsTable(
        [(hip, name) + stars[hip] for hip, name in starNames])
    figures = []
    for abbreviation, segments in lines:
        if abbreviation not in figureNames:
            raise CatalogueError(f"The constellation {abbreviation} has lines but no name")
        polylines = [[stars[hip][:2] for hip in path] for path in constellations.Polylines(segments)]
        figures.append((abbreviation, figureNames[abbreviation], polylines))
    result[tables.ConstellationTable] = tables.ConstellationsTable(figures)
    result[SourcesTable] = SourcesText(kstarsDir, stellariumDir)
    return result


def PackageVersion(shareDir):
    """The version install-deps noted beside a package's unpacked usr/share/<name> folder, or "unknown"."""
    path = os.path.join(shareDir, os.pardir, os.pardir, os.pardir, "VERSION")
    try:
        with open(path, encoding="utf-8") as versionFile:
            return versionFile.read().strip() or "unknown"
    except OSError:
        return "unknown"


def SourcesText(kstarsDir, stellariumDir):
    rows = [("kstars-data", PackageVersion(kstarsDir)),
            ("stellarium-data", PackageVersion(stellariumDir)),
            ("stellarium deep-sky catalogue", stellarium_dso.SupportedVersion)]
    return "Source,Version\n" + "".join(f"{source},{version}\n" for source, version in rows)
