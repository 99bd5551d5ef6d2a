"""Reads the packages' files and gives every table's text."""

import os

from . import constellations, merge, openngc, stellarium_dso, stellarium_stars, tables
from .stellarium_dso import CatalogueError

# References of the western sky culture's star names that mark the IAU's names: its Catalog of Star Names and its
# "Naming Stars" list.
IauReferences = {"6", "12"}


def GenerateTables(kstarsDir, stellariumDir):
    ngcRows = openngc.ReadOpenNgc(os.path.join(kstarsDir, "OpenNGC.kscat"))
    nebulae = os.path.join(stellariumDir, "nebulae", "default")
    records = stellarium_dso.ReadDsoCatalog(os.path.join(nebulae, "catalog.dat"))
    names = stellarium_dso.ReadDsoNames(os.path.join(nebulae, "names.dat"))
    result = tables.CatalogueTables(merge.Merge(ngcRows, records, names))

    culture = os.path.join(stellariumDir, "skycultures", "western")
    starNames = stellarium_stars.ReadIauStarNames(os.path.join(culture, "star_names.fab"), IauReferences)
    lines = stellarium_stars.ReadConstellationLines(os.path.join(culture, "constellationship.fab"))
    figureNames = stellarium_stars.ReadConstellationNames(os.path.join(culture, "constellation_names.eng.fab"))
    wanted = {hip for hip, _ in starNames} | {hip for _, segments in lines for pair in segments for hip in pair}
    stars = stellarium_stars.ReadHipparcosStars(os.path.join(stellariumDir, "stars", "default"), wanted)
    missing = sorted(wanted - stars.keys())
    if missing:
        raise CatalogueError(f"The Hipparcos star files lack the stars HIP {', '.join(map(str, missing[:10]))}")
    result["NamedStars.csv"] = tables.NamedStarsTable(
        [(hip, name) + stars[hip] for hip, name in starNames])
    figures = []
    for abbreviation, segments in lines:
        if abbreviation not in figureNames:
            raise CatalogueError(f"The constellation {abbreviation} has lines but no name")
        polylines = [[stars[hip][:2] for hip in path] for path in constellations.Polylines(segments)]
        figures.append((abbreviation, figureNames[abbreviation], polylines))
    result[tables.ConstellationTable] = tables.ConstellationsTable(figures)
    return result
