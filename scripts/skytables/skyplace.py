"""Where an object is, how large and how bright, as every source and table holds it."""

import dataclasses


@dataclasses.dataclass(frozen=True)
class SkyPlace:
    RaDeg: float | None  # J2000 right ascension, 0 to 360 degrees
    DecDeg: float | None  # J2000 declination, degrees
    Magnitude: float | None = None  # visual magnitude
    MajorArcmin: float | None = None  # major axis, arcminutes
    MinorArcmin: float | None = None  # minor axis, arcminutes
    PositionAngleDeg: float | None = None  # of the major axis, north through east, degrees

    @property
    def Known(self):
        return self.RaDeg is not None and self.DecDeg is not None
