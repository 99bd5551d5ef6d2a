"""The text forms of designations, positions and fields, and the polylines of stick figures."""

import unittest

from skytables.constellations import Polylines
from skytables.texts import CsvLine, Designation, DmsText, HmsText, Number


class Texts(unittest.TestCase):
    def test_designations(self):
        cases = [("NGC0224", "NGC 224"), ("ngc224", "NGC 224"), ("IC0080 NED01", "IC 80 NED01"),
                 ("IC0080NED01", "IC 80 NED01"), ("IC 1805", "IC 1805"), ("M 031", "M31"), ("M 45", "M45"),
                 (" Sh2-155 ", "Sh2-155"), ("Barnard 33", "Barnard 33")]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(Designation(text), expected)

    def test_right_ascensions_round_to_a_tenth_of_a_second_of_time(self):
        cases = [(83.82125, "05h35m17.1s"), (0.0, "00h00m00.0s"), (180.0, "12h00m00.0s"),
                 (359.99999, "00h00m00.0s"), (14.99999, "01h00m00.0s"), (-15.0, "23h00m00.0s"),
                 (11.86, "00h47m26.4s")]
        for raDeg, expected in cases:
            with self.subTest(raDeg=raDeg):
                self.assertEqual(HmsText(raDeg), expected)

    def test_declinations_are_cut_to_whole_arcminutes_with_a_true_minus_sign(self):
        cases = [(85.2744, "+85\u00b016'"), (-7.725, "\u221207\u00b043'"), (-7.7166, "\u221207\u00b042'"),
                 (0.0, "+00\u00b000'"), (-0.01, "\u221200\u00b000'"), (89.9999, "+89\u00b059'"),
                 (12.0, "+12\u00b000'")]
        for decDeg, expected in cases:
            with self.subTest(decDeg=decDeg):
                self.assertEqual(DmsText(decDeg), expected)

    def test_numbers(self):
        cases = [(4.0, 2, "4"), (4.36, 2, "4.36"), (-0.0001, 2, "0"), (177.834, 2, "177.83"), (None, 2, ""),
                 (float("nan"), 2, ""), (126.0, 1, "126"), (2.0, 0, "2")]
        for value, decimals, expected in cases:
            with self.subTest(value=value):
                self.assertEqual(Number(value, decimals), expected)

    def test_fields_with_commas_are_quoted_and_quotes_become_double_primes(self):
        self.assertEqual(CsvLine(["NGC 40", 'Bow-Tie "Nebula", the', "", "a  b\nc"]),
                         'NGC 40,"Bow-Tie \u2033Nebula\u2033, the",,a b c')


class StickFigurePolylines(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("one line", [(1, 2)], [[1, 2]]),
            ("a chain in order", [(1, 2), (2, 3), (3, 4)], [[1, 2, 3, 4]]),
            ("a chain written backwards", [(3, 4), (2, 3), (1, 2)], [[4, 3, 2, 1]]),
            ("a repeated line counts once", [(1, 2), (2, 1), (2, 3)], [[1, 2, 3]]),
            ("a branch is drawn by going back", [(1, 2), (2, 3), (2, 4)], [[1, 2, 3, 2, 4]]),
            ("a closed loop", [(1, 2), (2, 3), (3, 1)], [[1, 2, 3, 1]]),
            ("two pieces", [(1, 2), (3, 4)], [[1, 2], [3, 4]]),
            ("the start that leaves least to walk back wins",
             [(2, 3), (3, 4), (4, 5), (3, 6)], [[5, 4, 3, 2, 3, 6]]),
            ("nothing", [], []),
        ]
        for name, segments, expected in cases:
            with self.subTest(name):
                self.assertEqual(Polylines(segments), expected)
                drawn = {frozenset(pair) for path in expected for pair in zip(path, path[1:])}
                self.assertEqual(drawn, {frozenset(segment) for segment in segments})


if __name__ == "__main__":
    unittest.main()
