"""Finds the constellation a position lies in, from KStars' constellation boundaries "cbounds.dat".

The file holds one closed outline per constellation (Serpens as two), a line ":Name" followed by its points, one a
line: right ascension in hours (a run may go below 0 to stay continuous), declination in degrees, a drawing flag.
The outlines are the IAU boundaries precessed to J2000 and sampled densely, so straight steps in right ascension
and declination between the points follow them closely enough.
"""

from .files import CatalogueError, ReadLines


class ConstellationBounds:
    def __init__(self, outlines):
        """outlines: [(name, [(raHours, decDeg), ...])], the first point repeated at the end or not."""
        self._outlines = []
        for name, points in outlines:
            if len(points) < 3:
                continue
            decs = [dec for _, dec in points]
            winding = sum(_HoursApart(a[0], b[0]) for a, b in zip(points, points[1:] + points[:1]))
            # An outline that goes once around the sky encloses a pole, and reaches it; a ray running north from a
            # point inside the northern one never meets the outline.
            enclosesPole = abs(winding) > 12
            enclosesNorthPole = enclosesPole and sum(decs) > 0
            minDec = -90.0 if enclosesPole and not enclosesNorthPole else min(decs)
            maxDec = 90.0 if enclosesNorthPole else max(decs)
            self._outlines.append((name, points, minDec, maxDec, enclosesNorthPole))

    def At(self, raDeg, decDeg):
        """The name of the first outline holding the position, or None."""
        raHours = (raDeg / 15.0) % 24.0
        for name, points, minDec, maxDec, enclosesNorthPole in self._outlines:
            if not minDec <= decDeg <= maxDec:
                continue
            inside = _CrossingsNorthOf(points, raHours, decDeg) % 2 == 1
            if inside != enclosesNorthPole:
                return name
        return None


def _HoursApart(a, b):
    """b − a in hours of right ascension, taken the short way round."""
    return (b - a + 12.0) % 24.0 - 12.0


def _CrossingsNorthOf(points, raHours, decDeg):
    crossings = 0
    for a, b in zip(points, points[1:] + points[:1]):
        step = _HoursApart(a[0], b[0])
        if step == 0:
            continue
        t = _HoursApart(a[0], raHours) / step
        if 0 <= t < 1 and a[1] + t * (b[1] - a[1]) > decDeg:
            crossings += 1
    return crossings


def ReadConstellationBounds(path):
    outlines = []
    for line in ReadLines(path):
        if line.startswith(":"):
            outlines.append((line[1:].strip(), []))
        elif line.strip():
            fields = line.split()
            if not outlines or len(fields) < 2:
                raise CatalogueError(f"{path}: cannot read the boundary line {line!r}")
            outlines[-1][1].append((float(fields[0]), float(fields[1])))
    return ConstellationBounds(outlines)
