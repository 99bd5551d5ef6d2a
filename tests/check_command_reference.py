"""Fails when a driver's command reference and its --help disagree.

Usage: check_command_reference.py PROGRAM NAME DOC [--usage]

PROGRAM --help lists the driver's commands as lines "  NAME command ARGS...". DOC has one entry per command: a
"### command" heading or a table row that starts with "| `command`". A command of --help without an entry, or an
entry for no command, fails. With --usage each "### command" section must also quote every usage line --help gives
for that command, verbatim, as `NAME command ARGS...` (line breaks inside the quote count as spaces), and may quote
no other usage of that command: a changed option then fails too.
"""

import re
import subprocess
import sys

ENTRY = re.compile(r"^(?:### ([a-z0-9-]+)$|\| `([a-z0-9-]+)`)")
CODE_SPAN = re.compile(r"`([^`]+)`", re.S)


def usage_lines(program, name):
    """The usage lines of --help, by command, in their order."""
    done = subprocess.run([program, "--help"], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{name} --help failed ({done.returncode}): {done.stderr}")
    usages = {}
    for line in done.stdout.splitlines():
        if line.startswith(f"  {name} "):
            text = " ".join(line.split())
            usages.setdefault(text.split(" ")[1], []).append(text)
    if not usages:
        sys.exit(f"{name} --help lists no command:\n{done.stdout}")
    return usages


def doc_sections(doc):
    """The commands DOC has entries for, and the text of each "### command" section."""
    entries, sections, current = [], {}, None
    with open(doc, encoding="utf-8") as text:
        for line in text:
            line = line.rstrip("\n")
            if line.startswith("#"):
                current = None
            found = ENTRY.match(line)
            if found:
                command = found.group(1) or found.group(2)
                entries.append(command)
                if found.group(1):
                    current = command
                    sections[current] = ""
                    continue
            if current:
                sections[current] += line + "\n"
    return entries, sections


def usage_problems(name, usages, sections):
    problems = []
    for command, lines in usages.items():
        quoted = [" ".join(span.split()) for span in CODE_SPAN.findall(sections.get(command, ""))]
        quoted = [span for span in quoted if span == f"{name} {command}" or span.startswith(f"{name} {command} ")]
        for line in lines:
            if line not in quoted:
                problems.append(f"  ### {command} does not quote: {line}")
        for span in quoted:
            if span not in lines:
                problems.append(f"  ### {command} quotes a usage --help does not give: {span}")
    return problems


def main():
    if len(sys.argv) not in (4, 5) or (len(sys.argv) == 5 and sys.argv[4] != "--usage"):
        sys.exit(__doc__)
    program, name, doc = sys.argv[1:4]
    usages = usage_lines(program, name)
    entries, sections = doc_sections(doc)
    missing = [command for command in usages if command not in entries]
    stale = [command for command in entries if command not in usages]
    problems = []
    if missing:
        problems.append("  not in the reference: " + " ".join(missing))
    if stale:
        problems.append("  in the reference but not a command: " + " ".join(stale))
    if len(sys.argv) == 5:
        problems += usage_problems(name, usages, sections)
    if problems:
        sys.exit(f"{doc} and {name} --help disagree:\n" + "\n".join(problems))
    print(f"{doc} names the {len(usages)} commands of {name}")


if __name__ == "__main__":
    main()
