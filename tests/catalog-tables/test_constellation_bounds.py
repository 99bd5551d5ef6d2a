"""Finding the constellation outline that holds a position."""

import unittest

from skytables.constellation_bounds import ConstellationBounds
from test_generator import Bounds


class ConstellationOutlines(unittest.TestCase):
    def test_positions(self):
        bounds = ConstellationBounds(Bounds)
        cases = [
            ("inside the northern cap", 0.0, 85.0, "Borea"),
            ("next to the north pole", 180.0, 89.99, "Borea"),
            ("inside the southern cap", 90.0, -80.0, "Austra"),
            ("next to the south pole", 300.0, -89.99, "Austra"),
            ("inside the box", 45.0, 10.0, "Media"),
            ("on the meridian of two of the box's corners", 90.0, 0.0, "Media"),
            ("where the box reaches back across 0h", 358.5, 0.0, "Media"),
            ("just past that corner", 352.0, 0.0, None),
            ("in no outline", 200.0, 0.0, None),
        ]
        for name, raDeg, decDeg, expected in cases:
            with self.subTest(name):
                self.assertEqual(bounds.At(raDeg, decDeg), expected)

    def test_an_outline_of_fewer_than_three_points_holds_nothing(self):
        bounds = ConstellationBounds([("Line", [(1.0, 0.0), (2.0, 10.0)])])
        self.assertIsNone(bounds.At(22.5, 5.0))


if __name__ == "__main__":
    unittest.main()
