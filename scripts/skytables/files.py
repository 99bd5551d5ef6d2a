"""Reading the packages' files whole."""


def ReadBytes(path):
    with open(path, "rb") as file:
        return file.read()


def ReadLines(path):
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()
