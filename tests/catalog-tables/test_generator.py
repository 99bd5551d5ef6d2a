"""The table generator on small stand-ins for the packages' files: the exact rows it writes."""

import os
import tempfile
import unittest

import fixtures
from skytables.generator import GenerateTables
from skytables.files import CatalogueError

OpenNgcRows = [
    ("IC0001", "IC 1", "", 17, 2.112708, 27.717667, None, None, None, None),
    ("IC0048", "IC 48", "PGC 2603", 8, 10.893625, -8.1865, 14.11, 1.12, 0.92, 172.0),
    ("IC1577", "IC 1577", "", 255, 10.893625, -8.1865, None, None, None, None),
    ("IC0080 NED01", "IC 80 NED01", "PGC 4072", 8, 19.0, 10.0, None, None, None, None),
    ("NGC0040", "NGC 40", "", 6, 3.254, 72.522, 11.27, 0.8, None, None),
    ("NGC0188", "NGC 188", "", 3, 11.86, 85.244, 8.1, 17.7, None, None),
    ("NGC0224", "M 31", "Andromeda Galaxy, PGC 2557, UGC 454, NGC 224", 8, 10.6847916666667, 41.2690555555556, 4.36,
     177.83, 69.66, 35.0),
    ("NGC0869", "NGC 869", "h Persei", 3, 34.744, 57.13, 4.3, 14.4, None, None),
    ("NGC0884", "NGC 884", "chi Persei", 3, 35.63375, 57.144, 4.4, 10.5, None, None),
    ("NGC1976", "M 42", "Great Orion Nebula, Orion Nebula", 5, 83.818667, -5.389667, 4.0, 90.0, 60.0, None),
    ("NGC5866", "NGC 5866", "PGC 53933", 8, 226.6229, 55.7632, 10.74, 6.31, 2.72, 126.0),
    ("M 45", "M 45", "Pleiades", 3, 56.85, 24.1166666666667, 1.6, 110.0, None, None),
]

Rec = fixtures.DsoRecord
Caldwells = {1, 9, 14}
StellariumRecords = [
    Rec(1, 56.75, 24.12, vMag=1.2, typeCode=16, majorDeg=1.8333, minorDeg=1.8333, M=45, Mel=22, Cr=42),
    Rec(2, 10.68, 41.27, vMag=3.4, typeCode=0, M=31, NGC=224, PGC=2557),
    Rec(3, 83.82, -5.39, vMag=4.0, typeCode=17, M=42, NGC=1976, Sh2=281, LBN=974),
    Rec(4, 34.75, 57.13, vMag=3.8, typeCode=6, majorDeg=0.5, NGC=869, C=14, Cr=24),
    Rec(5, 35.63, 57.14, vMag=3.8, typeCode=5, majorDeg=0.5, NGC=884, C=14, Cr=25),
    Rec(6, 11.86, 85.24, typeCode=6, NGC=188, C=1),
    Rec(7, 226.62, 55.76, typeCode=3, NGC=5866, M=102),
    Rec(8, 19.0, 10.0, typeCode=0, IC=80),
    Rec(9, 344.3, 62.47, typeCode=17, majorDeg=50 / 60, minorDeg=0.5, C=9, Sh2=155, LBN=529),
    Rec(10, 250.3, -17.6, typeCode=17, majorDeg=25 / 60, minorDeg=12 / 60, LBN=5),
    Rec(11, 85.43, -2.2, typeCode=12, majorDeg=0.1, LDN=1630),
    Rec(12, 85.25, -2.5, typeCode=12, majorDeg=0.1, minorDeg=4 / 60, angle=20, B=33, LDN=1630),
    Rec(13, 92.46, 14.16, typeCode=18, majorDeg=0.5, minorDeg=0.2, angle=0, Sh2=240, LBN=123),
    Rec(14, 305.0, 40.0, typeCode=13, VdB=152),
    Rec(15, 1.0, 1.0, typeCode=0, PGC=12345),
    Rec(16, 3.25, 72.52, typeCode=11, NGC=40),
    Rec(17, 2.11, 27.72, typeCode=0, IC=1),
] + [Rec(100 + number, float(number), -60.0, typeCode=12, C=number)
     for number in range(1, 110) if number not in Caldwells]


def NameLine(prefix, identifier, name, sources):
    return f'{prefix:<5}{identifier:<15}_("{name}")' + (f" # {sources}" if sources else "") + "\n"


NamesDat = "".join([
    "# Stellarium DSO Catalog Names\n",
    NameLine("NGC", "1976", "Orion Nebula", "WK"),
    NameLine("M", "42", "Great Nebula in Orion", "A, B"),
    NameLine("NGC", "224", "Andromeda Galaxy", "A"),
    NameLine("M", "31", "Andromeda Nebula", "B"),
    NameLine("NGC", "40", 'Bow-Tie "Nebula", the', "A"),
    NameLine("SH2", "155", "Cave Nebula", "WK"),
    NameLine("", "1", "Seven Sisters", "A"),
    NameLine("B", "33", "Horsehead Nebula", "WK, A"),
    NameLine("C", "99", "Coalsack Nebula", "WK"),
])

StarNames = ('  1000|_("Alpha") 1,6\n  1000|_("Alpha Other") 6\n  2000|_("Beta") 2,5\n'
             '  3000|_("Gamma") 12\n')
# Zone, HIP, offsets and magnitude step; stars 1000 and 3000 lie in one file, 2000 and 4000 in another.
Stars = [[(0, 1000, 0, 0, 100), (5, 3000, 0, 0, 40)], [(1, 2000, 0, 0, 0), (2, 4000, 0, 0, 0)], []]
ConstellationLines = "# lines\nTst 3 1000 3000 3000 4000 3000 2000\nTwo 2 1000 3000 2000 4000\n"
ConstellationNames = 'Tst\t"Testa"\t_("Testa")\nTwo\t"Duo"\t_("Duo")\n'
# Caps around both poles above 50 degrees and a box over the first twelve hours between them; the other half of
# that band is in no outline.
Bounds = [
    ("Borea", [(hours, 50.0) for hours in range(24)]),
    ("Austra", [(hours, -50.0) for hours in range(23, -1, -1)]),
    ("Media", [(0.0, -50.0), (6.0, -50.0), (12.0, -50.0), (12.0, 0.0), (12.0, 50.0), (6.0, 50.0), (0.0, 50.0),
               (-0.5, 0.0)]),
]


class Inputs:
    """The stand-in package folders in a temporary folder, laid out as install-deps unpacks them (only kstars-data
    has its VERSION file)."""

    def __init__(self, folder, version="3.16"):
        self.Kstars = os.path.join(folder, "kstars-data", "usr", "share", "kstars")
        self.Stellarium = os.path.join(folder, "stellarium-data", "usr", "share", "stellarium")
        fixtures.WriteText(os.path.join(folder, "kstars-data", "VERSION"), "5:3.6.3+dfsg-1\n")
        fixtures.WriteOpenNgc(os.path.join(self.Kstars, "OpenNGC.kscat"), OpenNgcRows)
        fixtures.WriteConstellationBounds(os.path.join(self.Kstars, "cbounds.dat"), Bounds)
        nebulae = os.path.join(self.Stellarium, "nebulae", "default")
        fixtures.WriteDsoCatalog(os.path.join(nebulae, "catalog.dat"), StellariumRecords, version)
        fixtures.WriteText(os.path.join(nebulae, "names.dat"), NamesDat)
        culture = os.path.join(self.Stellarium, "skycultures", "western")
        fixtures.WriteText(os.path.join(culture, "star_names.fab"), StarNames)
        fixtures.WriteText(os.path.join(culture, "constellationship.fab"), ConstellationLines)
        fixtures.WriteText(os.path.join(culture, "constellation_names.eng.fab"), ConstellationNames)
        for index, stars in enumerate(Stars):
            fixtures.WriteHipparcosFile(
                os.path.join(self.Stellarium, "stars", "default", f"stars_{index}_0v0_8.cat"), stars)


def Rows(text):
    return text.rstrip("\n").split("\n")


class GeneratorOnStandIns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        inputs = Inputs(cls.folder.name)
        cls.tables = GenerateTables(inputs.Kstars, inputs.Stellarium)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def Row(self, table, key):
        found = [row for row in Rows(self.tables[table]) if row.split(",")[0] == key]
        self.assertEqual(len(found), 1, f"{table}: rows of {key}: {found}")
        return found[0]

    def test_sources_name_the_package_versions_and_the_catalogue_version_read(self):
        self.assertEqual(Rows(self.tables["sources.csv"]), [
            "Source,Version", "kstars-data,5:3.6.3+dfsg-1", "stellarium-data,unknown",
            "stellarium deep-sky catalogue,3.16"])

    def test_messier_rows_come_from_ngc_rows_and_from_the_two_objects_outside_ngc(self):
        self.assertEqual(Rows(self.tables["Messier.csv"]), [
            "id,alpha,delta,magnitude,diameter,axisRatio,posAngle,Common name,NGC/IC,PGC",
            "M31,10.684792,41.269056,4.36,177.83,2.5528,35,Andromeda Galaxy,NGC 224,PGC 2557",
            "M42,83.818667,-5.389667,4,90,1.5,,Orion Nebula,NGC 1976,",
            "M45,56.85,24.116667,1.6,110,,,Seven Sisters,,",
            "M102,226.6229,55.7632,10.74,6.31,2.3199,126,,NGC 5866,PGC 53933",
        ])

    def test_ngc_rows_carry_the_messier_number_stellarium_gives(self):
        self.assertEqual(self.Row("NGC-IC.csv", "NGC 5866"),
                         "NGC 5866,226.6229,55.7632,10.74,6.31,2.3199,126,,PGC 53933,,M102")
        self.assertEqual(self.Row("NGC-IC.csv", "NGC 224"),
                         "NGC 224,10.684792,41.269056,4.36,177.83,2.5528,35,Andromeda Galaxy,PGC 2557,,M31")

    def test_designations_are_written_in_their_reading_form(self):
        ids = [row.split(",")[0] for row in Rows(self.tables["ngc-types.csv"])[1:]]
        self.assertEqual(ids, ["IC 1", "IC 48", "IC 1577", "IC 80 NED01", "NGC 40", "NGC 188", "NGC 224", "NGC 869",
                               "NGC 884", "NGC 1976", "NGC 5866"])

    def test_types_take_stellarium_where_it_says_more_and_mark_duplicates(self):
        types = dict(row.split(",") for row in Rows(self.tables["ngc-types.csv"])[1:])
        cases = [
            ("IC 48", "G"),  # KStars' galaxy: Stellarium has no record
            ("IC 1577", "Dup"),
            ("NGC 1976", "HII"),  # KStars says only "gaseous nebula"
            ("NGC 5866", "Interacting galaxy"),  # a finer galaxy
            ("NGC 884", "OCl"),  # Stellarium says only "star cluster"
            ("IC 1", "**"),  # Stellarium's galaxy is of another family: OpenNGC's double star stays
            ("NGC 40", "PN"),
        ]
        for designation, expected in cases:
            with self.subTest(designation):
                self.assertEqual(types[designation], expected)

    def test_duplicate_rows_and_other_designations_become_cross_references(self):
        self.assertEqual(Rows(self.tables["ongc-crossrefs.csv"]), [
            "id,aliases",
            "IC 48,IC 1577",
            "IC 80 NED01,IC 80",
            "NGC 869,Cr 24",
            "NGC 884,Cr 25",
            "NGC 1976,Sh2-281|LBN 974",
            "M45,Mel 22|Cr 42",
            "C9,Sh2-155|LBN 529",
        ])
        self.assertNotIn("IC 1577,", self.tables["NGC-IC.csv"])

    def test_caldwell_rows_run_without_gaps_and_refer_to_known_objects(self):
        rows = Rows(self.tables["caldwell.csv"])
        self.assertEqual(len(rows), 110)
        self.assertEqual(rows[0], "name,angular_dimensions,ra,dec,constellation,object_type")
        self.assertEqual(rows[1], "NGC 188,17.7 arcmin,00h47m26.4s,+85\u00b014',Borea,OCl")
        self.assertEqual(rows[9],
                         "Cave Nebula (Sharpless 155),50 arcmin x 30 arcmin,22h57m12.0s,+62\u00b028',Borea,HII")
        self.assertEqual(rows[14], "The Perseus Double Cluster (Caldwell 14),58.66 arcmin x 30 arcmin,"
                                   "02h20m45.6s,+57\u00b008',Borea,OCl")
        self.assertEqual(rows[99], "Coalsack Nebula (Caldwell 99),,06h36m00.0s,\u221260\u00b000',Austra,DrkN")

    def test_a_missing_caldwell_number_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            inputs = Inputs(folder)
            fixtures.WriteDsoCatalog(os.path.join(inputs.Stellarium, "nebulae", "default", "catalog.dat"),
                                     StellariumRecords[:-1])
            with self.assertRaisesRegex(ValueError, "no object numbered C109"):
                GenerateTables(inputs.Kstars, inputs.Stellarium)

    def test_records_outside_ngc_go_to_the_nebula_tables_or_the_extra_objects(self):
        self.assertEqual(Rows(self.tables["lbn_nebulae.csv"])[1:],
                         ["LBN 5,25 arcmin x 12 arcmin,16h41m12.0s,\u221217\u00b036',,HII"])
        self.assertEqual(Rows(self.tables["ldn_nebulae.csv"])[1:],
                         ["LDN 1630,6 arcmin,05h41m43.2s,\u221202\u00b012',Media,DrkN"])
        self.assertEqual(Rows(self.tables["vdb_nebulae.csv"])[1:], ["VdB 152,,20h20m00.0s,+40\u00b000',,RfN"])
        # Barnard 33 keeps its own object; LDN 1630 is another record's designation.
        self.assertEqual(Rows(self.tables["ongc-extra.csv"]), [
            "id,type,ra,dec,major,minor,pa,common,aliases",
            "Barnard 33,DrkN,85.25,-2.5,6,4,20,Horsehead Nebula,",
            "Sh2-240,SNR,92.46,14.16,30,12,0,,LBN 123",
        ])

    def test_a_name_with_a_comma_is_quoted_and_its_double_quotes_become_double_primes(self):
        self.assertIn('NGC 40,3.254,72.522,11.27,0.8,,,"Bow-Tie \u2033Nebula\u2033, the",,,',
                      Rows(self.tables["NGC-IC.csv"]))

    def test_named_stars_are_those_the_iau_names(self):
        rows = Rows(self.tables["NamedStars.csv"])
        self.assertEqual(rows[0], "id,alpha,delta,magnitude,Spectral type,HD,HIP,Common name")
        self.assertEqual([row.split(",")[-1] for row in rows[1:]], ["Alpha", "Gamma"])
        # Magnitude steps 100 and 40 of 256 over 10 magnitudes from -2.
        self.assertEqual([row.split(",")[3] for row in rows[1:]], ["1.91", "-0.44"])

    def test_constellation_figures_are_polylines_of_the_figure_stars(self):
        rows = Rows(self.tables["constellations.csv"])
        self.assertEqual(rows[0], "abbr;name;lines")
        tst = rows[1].split(";")
        self.assertEqual(tst[:2], ["Tst", "Testa"])
        # One path drawing the branch at star 3000: 1000 3000 4000 3000 2000.
        points = tst[2].split(" ")
        self.assertEqual(len(points), 5)
        self.assertEqual(points[1], points[3])
        self.assertNotIn("|", tst[2])
        two = rows[2].split(";")
        self.assertEqual(two[:2], ["Two", "Duo"])
        self.assertEqual([len(line.split(" ")) for line in two[2].split("|")], [2, 2])

    def test_the_same_inputs_give_the_same_tables(self):
        with tempfile.TemporaryDirectory() as folder:
            inputs = Inputs(folder)
            self.assertEqual(GenerateTables(inputs.Kstars, inputs.Stellarium), self.tables)

    def test_damaged_inputs_fail_with_a_message_naming_the_file(self):
        def Truncate(path, keep):
            with open(path, "rb") as file:
                data = file.read()
            with open(path, "wb") as file:
                file.write(data[:keep])

        stellarium = os.path.join("stellarium-data", "usr", "share", "stellarium")
        nebulae = os.path.join(stellarium, "nebulae", "default")
        stars = os.path.join(stellarium, "stars", "default")
        cases = [
            ("a truncated deep-sky catalogue", os.path.join(nebulae, "catalog.dat"),
             lambda path: fixtures.WriteDsoCatalog(path, [StellariumRecords[0][:50]]), "ends inside a record"),
            ("a cut compressed stream", os.path.join(nebulae, "catalog.dat"), lambda path: Truncate(path, 40),
             "is damaged"),
            ("a name line without a name", os.path.join(nebulae, "names.dat"),
             lambda path: fixtures.WriteText(path, "NGC  224            Andromeda\n"), "cannot read the name line"),
            ("a star file cut in its zone table", os.path.join(stars, "stars_1_0v0_8.cat"),
             lambda path: Truncate(path, 40), "ends inside its zone table"),
            ("a star file of another kind", os.path.join(stars, "stars_0_0v0_8.cat"),
             lambda path: fixtures.WriteText(path, "x" * 200), "is not a little-endian Hipparcos star catalogue"),
            ("a star file whose zones overrun it", os.path.join(stars, "stars_0_0v0_8.cat"),
             lambda path: Truncate(path, 32 + 80 + 20), "zone sizes do not add up"),
            ("a figure star missing from the star files", os.path.join(stars, "stars_1_0v0_8.cat"),
             lambda path: fixtures.WriteHipparcosFile(path, []), "lack the stars HIP 2000, 4000"),
            ("OpenNGC that is no database", os.path.join("kstars-data", "usr", "share", "kstars", "OpenNGC.kscat"),
             lambda path: fixtures.WriteText(path, "not sqlite" * 20), "cannot be read as KStars' OpenNGC"),
        ]
        for name, relativePath, damage, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                inputs = Inputs(folder)
                path = os.path.join(folder, relativePath)
                damage(path)
                with self.assertRaises(CatalogueError) as raised:
                    GenerateTables(inputs.Kstars, inputs.Stellarium)
                self.assertIn(message, str(raised.exception))
                self.assertIn(os.path.dirname(path), str(raised.exception))

    def test_another_catalogue_version_fails_clearly(self):
        with tempfile.TemporaryDirectory() as folder:
            inputs = Inputs(folder, version="3.17")
            with self.assertRaisesRegex(CatalogueError, "version '3.17'; only version 3.16 is read"):
                GenerateTables(inputs.Kstars, inputs.Stellarium)


if __name__ == "__main__":
    unittest.main()
