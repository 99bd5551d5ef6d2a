"""The text forms the tables use: designations, sexagesimal positions, numbers and comma-separated fields."""

import math
import re

Minus = "\u2212"
Degree = "\u00b0"
DoublePrime = "\u2033"

_NgcOrIc = re.compile(r"^(NGC|IC)\s*0*(\d+)(.*)$", re.IGNORECASE)
_Messier = re.compile(r"^M\s*0*(\d+)$", re.IGNORECASE)


def Designation(text):
    """NGC and IC designations as "NGC 224" (no leading zeros, a space after the catalogue), Messier as "M31"."""
    text = text.strip()
    match = _NgcOrIc.match(text)
    if match:
        rest = match.group(3).strip()
        return f"{match.group(1).upper()} {int(match.group(2))}" + (f" {rest}" if rest else "")
    match = _Messier.match(text)
    if match:
        return f"M{int(match.group(1))}"
    return text


def HmsText(raDeg):
    """Right ascension as "05h35m17.3s", rounded to a tenth of a second of time."""
    tenths = round((raDeg % 360.0) / 15.0 * 36000.0) % (24 * 36000)
    hours, rest = divmod(tenths, 36000)
    minutes, rest = divmod(rest, 600)
    return f"{hours:02d}h{minutes:02d}m{rest // 10:02d}.{rest % 10}s"


def DmsText(decDeg):
    """Declination as "+85°16'" or "−07°43'", cut to whole arcminutes (a reader takes the middle of the minute)."""
    arcmin = math.floor(abs(decDeg) * 60.0 + 1e-9)
    sign = Minus if decDeg < 0 else "+"
    return f"{sign}{arcmin // 60:02d}{Degree}{arcmin % 60:02d}'"


def Number(value, decimals):
    """A fixed-point number, or an empty text for none; never "-0"."""
    if value is None or not math.isfinite(value):
        return ""
    text = f"{value:.{decimals}f}"
    if decimals:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def CleanName(text):
    """A name fit for a field: one line, a double quote written as ″ (the readers drop double quotes)."""
    return " ".join((text or "").replace('"', DoublePrime).split())


def CsvField(text):
    """A field of a comma-separated line: quoted when it holds a comma (double quotes toggle the quoted state)."""
    text = CleanName(text)
    return f'"{text}"' if "," in text else text


def CsvLine(fields):
    return ",".join(CsvField(field) for field in fields)
