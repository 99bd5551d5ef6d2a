"""Plants one fault at a time where the documentation checks look and expects each check to fail, naming it.

Usage: check_docs_cases.py CMAKE WORK_DIR

The README check (CheckReadme.cmake) runs over a small tree written below WORK_DIR (no git checkout, so the folders
are those on disk); the command reference check (check_command_reference.py) over a small driver script and its
reference. Each sound case must pass.
"""

import os
import pathlib
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

SOUND_README = """# Tool

Says what it is for.

## First

Run `scripts/run`; see `docs/tool.md`.

| folder | what |
|---|---|
| `scripts/` | the scripts |
| `docs/` | the reference |
| `tools/` | the drivers: `one/` and `tools/two/` |

## Second

The end.
"""

SOUND_HELP = """usage: drv COMMAND ARGS...
  drv fetch FILE [--fast]
  drv show
  drv show --all NAME
"""

SOUND_DOC = """# drv

`drv --help` lists them.

## Commands

### fetch
`drv fetch FILE
[--fast]`: reads a file.

### show
- `drv show`
- `drv show --all NAME`
"""

SOUND_TABLE_DOC = """# drv

| command | what it does |
|---|---|
| `fetch` | reads a file |
| `show` | shows it |
"""


def write(path, text, executable=False):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")
    if executable:
        path.chmod(0o755)


def readme_tree(root, readme):
    shutil.rmtree(root, ignore_errors=True)
    for file in ("scripts/run", "docs/tool.md", "tools/one/main.cpp", "tools/two/main.cpp"):
        write(root / file, "\n")
    write(root / "README.md", readme)
    (root / "build").mkdir()  # the build folder is never a folder of the layout
    (root / ".hidden").mkdir()


def run_readme(cmake, root):
    done = subprocess.run([cmake, f"-DSOURCE_ROOT={root}", "-P", str(HERE / "CheckReadme.cmake")],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def run_reference(root, help_text, doc, usage, status=0):
    program = root / "drv"
    write(program, f"#!/bin/sh\ncat <<'EOF'\n{help_text}EOF\nexit {status}\n", executable=True)
    write(root / "drv.md", doc)
    command = [sys.executable, str(HERE / "check_command_reference.py"), str(program), "drv", str(root / "drv.md")]
    done = subprocess.run(command + (["--usage"] if usage else []), capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    cmake, work = sys.argv[1], pathlib.Path(sys.argv[2])
    failures = []

    # CMake wraps its messages, so texts are compared with their runs of white space made one space.
    def expect(name, result, says):
        code, text = result
        if says is None and code != 0:
            failures.append(f"{name}: the sound case fails:\n{text}")
        elif says is not None and (code == 0 or says not in " ".join(text.split())):
            failures.append(f"{name}: expected a failure saying \"{says}\", got ({code}):\n{text}")

    readme = work / "readme"
    readme_tree(readme, SOUND_README)
    expect("the sound README", run_readme(cmake, readme), None)
    long_screen = SOUND_README.replace("Says what it is for.\n", "line\n" * 60)
    too_long = SOUND_README + "more\n" * 190
    # A PNG's signature and the start of its IHDR chunk: 1600 by 1000 pixels.
    wide_png = b"\x89PNG\r\n\x1a\n" + b"\x00\x00\x00\x0dIHDR" + (1600).to_bytes(4, "big") + (1000).to_bytes(4, "big")
    readme_cases = [
        ("a path that does not exist", SOUND_README.replace("`docs/tool.md`", "`docs/gone.md`"), None,
         "names paths that do not exist: docs/gone.md"),
        ("a picture that does not exist", SOUND_README + "![shot](docs/shot.png)\n", None,
         "names paths that do not exist: docs/shot.png"),
        ("a picture over 500 kB", SOUND_README + "![shot](docs/shot.jpg)\n", ("docs/shot.jpg", b"\xff" * 512000),
         "too large for the repository: docs/shot.jpg (512000 bytes)"),
        ("a picture over 1280 pixels across", SOUND_README + "![shot](docs/shot.png)\n", ("docs/shot.png", wide_png),
         "too large for the repository: docs/shot.png (1600 pixels wide)"),
        ("a first screen over 60 lines", long_screen, None, "first screen has 72 lines"),
        ("over 200 lines", too_long, None, "README.md has 207 lines"),
        ("a top folder left out of the layout", SOUND_README, "engine/Area.h", "leaves out: engine"),
        ("a driver's folder left out of the layout", SOUND_README, "tools/three/main.cpp",
         "leaves out: tools/three"),
        ("a folder named on another row than its parent's",
         SOUND_README.replace("`one/` and ", "").replace("| `docs/` | the reference |",
                                                          "| `docs/` | the reference, `one/` |"),
         None, "leaves out: tools/one"),
    ]
    for name, text, planted, says in readme_cases:
        readme_tree(readme, text)
        if isinstance(planted, tuple):
            (readme / planted[0]).write_bytes(planted[1])
        elif planted:
            write(readme / planted, "\n")
        expect(name, run_readme(cmake, readme), says)

    driver = work / "driver"
    shutil.rmtree(driver, ignore_errors=True)
    expect("the sound reference", run_reference(driver, SOUND_HELP, SOUND_DOC, True), None)
    expect("the sound table", run_reference(driver, SOUND_HELP, SOUND_TABLE_DOC, False), None)
    reference_cases = [
        ("a command without an entry", SOUND_HELP + "  drv drop NAME\n", SOUND_DOC, True,
         "not in the reference: drop"),
        ("an entry for no command", SOUND_HELP, SOUND_DOC + "\n### gone\n`drv gone`: gone.\n", True,
         "in the reference but not a command: gone"),
        ("a row for no command", SOUND_HELP, SOUND_TABLE_DOC + "| `gone` | gone |\n", False,
         "in the reference but not a command: gone"),
        ("a command without a row", SOUND_HELP + "  drv drop NAME\n", SOUND_TABLE_DOC, False,
         "not in the reference: drop"),
        ("an option added to --help", SOUND_HELP.replace("[--fast]", "[--fast] [--slow]"), SOUND_DOC, True,
         "### fetch does not quote: drv fetch FILE [--fast] [--slow]"),
        ("an option the driver no longer has", SOUND_HELP.replace(" [--fast]", ""), SOUND_DOC, True,
         "### fetch quotes a usage --help does not give: drv fetch FILE [--fast]"),
        ("a second usage line left out", SOUND_HELP, SOUND_DOC.replace("- `drv show --all NAME`\n", ""), True,
         "### show does not quote: drv show --all NAME"),
    ]
    for name, help_text, doc, usage, says in reference_cases:
        expect(name, run_reference(driver, help_text, doc, usage), says)
    expect("a --help that fails", run_reference(driver, SOUND_HELP, SOUND_DOC, True, status=3), "drv --help failed")

    if failures:
        sys.exit("\n".join(failures))
    print(f"the documentation checks failed on all {len(readme_cases) + len(reference_cases) + 1} planted faults")


if __name__ == "__main__":
    main()
