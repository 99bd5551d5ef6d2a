"""Reading the packages' files whole, and the error for a file the generator cannot read."""


class CatalogueError(Exception):
    """The input file is not what the generator reads; the message names the file and the fault."""


def ReadBytes(path):
    with open(path, "rb") as file:
        return file.read()


def ReadLines(path):
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()
