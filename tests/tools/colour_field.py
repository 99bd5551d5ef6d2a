"""The star colour model written again with numpy, and colour fields made and measured with it.

Usage: colour_field.py COMMAND JSON

  ratios  {"Colours": [...], "Options": {...}}   prints {"Ratios": [[Rg, Bg], ...]}
  field   {"Folder", "RedGain", "BlueGain", "Sky": [r, g, b], "CatalogueShiftArcsec"}
          writes picture.fits (with a TAN sky solution), stars.fits (the stars alone) and answer.tsv (the catalogue's
          answer for the field) into Folder, and prints the stars as {"Stars": [{"X", "Y", "BpRp"}, ...]}
  measure {"Picture", "Stars": [...]}              prints the median measured/expected colour of the stars and the
                                                   sky levels of the three planes: {"Rg", "Bg", "Sky": [r, g, b]}

Options use the member names (Mode, Sensor, Filters, WhiteReference); missing ones take the defaults.
"""

import json
import sys

import numpy as np

SENSORS = {
    "SonyImx571Bsi": ([(380, 0.52), (400, 0.64), (480, 0.88), (535, 0.92), (600, 0.80)], -0.003, 0.20),
    "SonyImx294Bsi": ([(380, 0.48), (450, 0.78), (530, 0.88), (600, 0.80)], -0.17 / 60, 0.22),
    "SonyImx585Starvis2": ([(380, 0.50), (450, 0.80), (550, 0.91), (650, 0.85)], -0.2 / 70, 0.45),
    "SonyImx183Bsi": ([(380, 0.45), (460, 0.78), (530, 0.84), (600, 0.70)], -0.003, 0.18),
    "KodakKaf8300Ccd": ([(380, 0.30), (450, 0.48), (550, 0.56), (640, 0.48)], -0.003, 0.15),
}
WHITE_BP_RP = {"G2vSun": 0.818, "AverageSpiralGalaxy": 0.795, "D65Daylight": 0.64, "A0vVega": 0.0}
WAVELENGTHS = np.arange(380.0, 721.0, 2.0)


def sensor_qe(sensor, wavelength):
    if sensor not in SENSORS:
        return np.ones_like(wavelength)
    points, slope, floor = SENSORS[sensor]
    xs = np.array([p[0] for p in points], dtype=float)
    ys = np.array([p[1] for p in points], dtype=float)
    inside = np.interp(wavelength, xs, ys)
    below = ys[0] + (wavelength - xs[0]) * (ys[1] - ys[0]) / (xs[1] - xs[0])
    beyond = np.maximum(floor, ys[-1] + slope * (wavelength - xs[-1]))
    return np.where(wavelength < xs[0], below, np.where(wavelength > xs[-1], beyond, inside))


def smooth(t):
    return t * t * (3 - 2 * t)


def box_band(wavelength, low, high, edge):
    a = np.clip((wavelength - (low - edge)) / (2 * edge), 0, 1)
    b = np.clip((high + edge - wavelength) / (2 * edge), 0, 1)
    return smooth(a) * smooth(b)


def gaussian(wavelength, centre, width, peak):
    return peak * np.exp(-0.5 * ((wavelength - centre) / width) ** 2)


def transmission(filters, w):
    if filters == "AstrodonTruBalance":
        return box_band(w, 588, 685, 4.5), box_band(w, 495, 573, 4.5), box_band(w, 400, 502, 4.5)
    if filters == "BaaderOptolongLrgb":
        return box_band(w, 592, 688, 7), box_band(w, 492, 576, 7), box_band(w, 398, 502, 7)
    if filters == "SonyBayerOsc":
        cut = box_band(w, 405, 685, 8)
        red = cut * (gaussian(w, 605, 38, 0.88) + gaussian(w, 660, 28, 0.25) + gaussian(w, 450, 22, 0.04))
        green = cut * (gaussian(w, 530, 42, 0.92) + gaussian(w, 610, 35, 0.10))
        blue = cut * (gaussian(w, 458, 36, 0.86) + gaussian(w, 515, 25, 0.08))
        return red, green, blue
    return box_band(w, 590, 685, 6), box_band(w, 495, 575, 6), box_band(w, 400, 500, 6)


def temperature(bp_rp):
    c = min(max(bp_rp, -0.45), 3.5)
    theta = 0.525 + 0.435 * c - 0.015 * c * c
    return min(max(5040 / max(0.12, theta), 2100), 40000)


def passbands(t, sensor, filters):
    w = WAVELENGTHS
    x = w / 1000
    s = 1 / (x**4 * (np.exp(14387.77 / (x * t)) - 1))
    if t < 7500:
        f = min(max((7500 - t) / 3500, 0), 1.35)
        s = np.where(w <= 464, s * np.exp(-0.42 * f * (465 - w) / 85), s)
    if 6800 < t < 14000:
        f = 1 - abs(t - 9600) / 3500
        if f > 0:
            s = np.where(w < 415, s * (1 - 0.18 * f * (415 - w) / 35), s)
    s = s * sensor_qe(sensor, w)
    red, green, blue = transmission(filters, w)
    return float(np.sum(s * red)), float(np.sum(s * green)), float(np.sum(s * blue))


def expected_ratios(bp_rp, options):
    sensor = "IdealPhotonCounter" if options.get("Mode") == "Pcc" else options.get("Sensor", "SonyImx571Bsi")
    filters = options.get("Filters", "BroadbandLrgb")
    white = WHITE_BP_RP.get(options.get("WhiteReference", "G2vSun"), 0.818)
    r, g, b = passbands(temperature(bp_rp), sensor, filters)
    r0, g0, b0 = passbands(temperature(white), sensor, filters)
    g, g0 = max(g, 1e-30), max(g0, 1e-30)
    return (r / g) / (r0 / g0), (b / g) / (b0 / g0)


def ratios(request):
    options = request.get("Options", {})
    return {"Ratios": [list(expected_ratios(c, options)) for c in request["Colours"]]}


WIDTH, HEIGHT = 640, 480
SCALE_DEG = 2.0 / 3600
TURN_DEG = 10.0
CENTRE = (150.0, 20.0)
SIGMA = 1.5


def sky_solution():
    from astropy.io import fits

    header = fits.Header()
    header["CTYPE1"] = "RA---TAN"
    header["CTYPE2"] = "DEC--TAN"
    header["CRPIX1"] = WIDTH / 2 + 0.5
    header["CRPIX2"] = HEIGHT / 2 + 0.5
    header["CRVAL1"] = CENTRE[0]
    header["CRVAL2"] = CENTRE[1]
    turn = np.radians(TURN_DEG)
    header["CD1_1"] = -SCALE_DEG * np.cos(turn)
    header["CD1_2"] = SCALE_DEG * np.sin(turn)
    header["CD2_1"] = SCALE_DEG * np.sin(turn)
    header["CD2_2"] = SCALE_DEG * np.cos(turn)
    header["EQUINOX"] = 2000.0
    header["RADESYS"] = "ICRS"
    return header


def render(stars, colour_of, size):
    planes = np.zeros((3, HEIGHT, WIDTH))
    rows, columns = np.mgrid[0:size, 0:size]
    for star in stars:
        x0, y0 = int(star["X"]) - size // 2, int(star["Y"]) - size // 2
        spot = np.exp(-((columns + x0 - star["X"]) ** 2 + (rows + y0 - star["Y"]) ** 2) / (2 * SIGMA**2))
        spot *= star["Flux"] / (2 * np.pi * SIGMA**2)
        for plane, factor in enumerate(colour_of(star)):
            planes[plane, y0 : y0 + size, x0 : x0 + size] += factor * spot
    return planes


def field(request):
    from astropy.io import fits
    from astropy.wcs import WCS

    folder = request["Folder"]
    random = np.random.default_rng(31)
    stars = []
    for y in range(30, HEIGHT - 29, 36):
        for x in range(30, WIDTH - 29, 36):
            stars.append({"X": x + random.uniform(-6, 6), "Y": y + random.uniform(-6, 6),
                          "BpRp": random.uniform(0.3, 1.8), "Flux": 10 ** random.uniform(0, 0.9)})
    options = {}

    def cast(star):
        rg, bg = expected_ratios(star["BpRp"], options)
        return rg / request["RedGain"], 1.0, bg / request["BlueGain"]

    starlight = render(stars, cast, 15)
    noise = random.normal(0, 0.002, starlight.shape)
    sky = np.array(request["Sky"]).reshape(3, 1, 1)
    header = sky_solution()
    fits.PrimaryHDU((starlight + sky + noise).astype(np.float32), header).writeto(f"{folder}/picture.fits",
                                                                                 overwrite=True)
    fits.PrimaryHDU(starlight.astype(np.float32), header).writeto(f"{folder}/stars.fits", overwrite=True)

    solution = WCS(header)
    shift = request.get("CatalogueShiftArcsec", 0) / 3600
    by_brightness = sorted(stars, key=lambda s: -s["Flux"])
    lines = ["#", "#   Stand-in catalogue", "RA_ICRS\tDE_ICRS\tGmag\tBP-RP\tTeff\tE(BP-RP)",
             "deg\tdeg\tmag\tmag\tK\tmag", "---\t---\t---\t---\t---\t---"]
    for rank, star in enumerate(by_brightness):
        ra, dec = solution.all_pix2world([[star["X"], star["Y"]]], 0)[0]
        lines.append(f"{ra:.7f}\t{dec + shift:.7f}\t{9 + 0.02 * rank:.4f}\t{star['BpRp']:.5f}\t"
                     f"{temperature(star['BpRp']):.1f}\t")
    with open(f"{folder}/answer.tsv", "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return {"Stars": [{"X": s["X"], "Y": s["Y"], "BpRp": s["BpRp"]} for s in stars]}


def measure(request):
    from astropy.io import fits

    planes = fits.getdata(request["Picture"]).astype(float)
    rows, columns = np.mgrid[0:HEIGHT, 0:WIDTH]
    clear = np.ones((HEIGHT, WIDTH), dtype=bool)
    for star in request["Stars"]:
        clear &= (columns - star["X"]) ** 2 + (rows - star["Y"]) ** 2 > 12**2
    sky = [float(np.median(plane[clear])) for plane in planes]
    red, blue = [], []
    for star in request["Stars"]:
        near = (columns - star["X"]) ** 2 + (rows - star["Y"]) ** 2 <= 5**2
        flux = [float(np.sum(planes[p][near] - sky[p])) for p in range(3)]
        rg, bg = expected_ratios(star["BpRp"], {})
        red.append(flux[0] / flux[1] / rg)
        blue.append(flux[2] / flux[1] / bg)
    return {"Rg": float(np.median(red)), "Bg": float(np.median(blue)), "Sky": sky}


def main():
    command, request = sys.argv[1], json.loads(sys.argv[2])
    answer = {"ratios": ratios, "field": field, "measure": measure}[command](request)
    print(json.dumps(answer))


if __name__ == "__main__":
    main()
