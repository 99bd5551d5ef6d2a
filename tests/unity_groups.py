#!/usr/bin/env python3
"""Sorts a test program's sources into unity groups (tests/CMakeLists.txt, HALVORN_UNITY_TESTS).

A unity group is compiled as one source that includes its members one after the other, so the members must not
declare the same name: two helpers of that name in anonymous namespaces would be redefined, and two functions of
that name with other parameters would be overloads of each other, one file's call silently picking the other file's
function. This reads each source's declarations at namespace level (the names of functions, types, aliases, variables,
namespace aliases, test cases and macro invocations, whatever the namespace) and puts a file only in a group none of
whose members declares one of its names. A name a using-declaration brings in counts as declared; files share a group
only when their using-directives are the same (one reaches every file after it); a file that defines a macro is left
alone.

Usage: unity_groups.py PREFIX SIZE FILE... ; prints one "GROUP FILE" line for each file put in a group.
"""
import os
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|->|\d[\w.\']*|\S')
KEYWORDS = {'const', 'constexpr', 'consteval', 'constinit', 'static', 'inline', 'extern', 'thread_local', 'mutable',
            'volatile', 'unsigned', 'signed', 'noexcept', 'override', 'final', 'typename', 'auto', 'void', 'int',
            'long', 'short', 'char', 'bool', 'float', 'double', 'decltype', 'std', 'return', 'operator', 'explicit',
            'virtual', 'friend', 'default', 'delete', 'struct', 'class', 'union', 'enum', 'template', 'using'}


def strip(text):
    """The source without comments, literals and preprocessor lines; None when it defines a macro."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == '#':
            end = i
            while True:
                end = text.find('\n', end)
                if end < 0:
                    end = n
                    break
                if text[end - 1] != '\\':
                    break
                end += 1
            if re.match(r'#\s*define\b', text[i:end]):
                return None
            i = end
            continue
        if c == '/' and text.startswith('//', i):
            i = text.find('\n', i)
            i = n if i < 0 else i
            continue
        if c == '/' and text.startswith('/*', i):
            i = text.find('*/', i + 2)
            i = n if i < 0 else i + 2
            continue
        raw = c in 'uULR' and re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            end = text.find(')' + raw.group(1) + '"', i + raw.end())
            i = n if end < 0 else end + len(raw.group(1)) + 2
            out.append(' 0 ')
            continue
        if c in '"\'':
            if c == '\'' and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1  # a digit separator
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            out.append(' 0 ')
            continue
        out.append(c)
        line_start = c == '\n' or (line_start and c in ' \t')
        i += 1
    return ''.join(out)


def skip_braces(tokens, i):
    """The index after the '}' matching the '{' at i."""
    depth = 0
    while i < len(tokens):
        if tokens[i] == '{':
            depth += 1
        elif tokens[i] == '}':
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def drop_templates(statement):
    """The statement without its template headers."""
    out = []
    i = 0
    while i < len(statement):
        if statement[i] == 'template' and i + 1 < len(statement) and statement[i + 1] == '<':
            depth = 0
            while i < len(statement):
                if statement[i] == '<':
                    depth += 1
                elif statement[i] == '>':
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            i += 1
            continue
        out.append(statement[i])
        i += 1
    return out


def signature(statement, start):
    """An overload's name with its parameters, from its name at start to the closing parenthesis."""
    depth = 0
    for end in range(start, len(statement)):
        depth += statement[end] == '('
        depth -= statement[end] == ')'
        if depth == 0 and statement[end] == ')':
            break
    # without the parameters' names: the last word of a parameter of more than one word
    params, current = [], []
    paren = statement.index('(', start) if '(' in statement[start:end] else end
    for t in statement[paren + 1:end]:
        if t == ',':
            params.append(current)
            current = []
        else:
            current.append(t)
    params.append(current)
    name = ''.join(statement[start:paren])
    kept = [p[:-1] if len(p) > 1 and re.fullmatch(r'[A-Za-z_]\w*', p[-1]) and p[-2] != '::' else p for p in params]
    return name + '(' + ','.join(''.join(p) for p in kept) + ')'


def declared(statement):
    """The names a namespace-level statement declares."""
    s = drop_templates(statement)
    if not s:
        return set()
    first = s[0]
    if first in ('static_assert', 'friend'):
        return set()
    if 'operator' in s:
        return {signature(s, s.index('operator'))}
    if first == 'using':
        if len(s) > 2 and s[2] == '=':
            return {s[1]}
        if len(s) > 1 and s[1] == 'namespace':
            return set()  # a using-directive (names_of)
        return {'using ' + ''.join(s[1:-1])} if len(s) > 2 else set()  # a using-declaration brings its name in
    if re.fullmatch(r'[A-Z][A-Z0-9_]+', first) and len(s) > 1 and s[1] == '(':
        depth, j = 0, 1
        while j < len(s):
            depth += s[j] == '('
            depth -= s[j] == ')'
            if depth == 0:
                break
            j += 1
        return {''.join(s[:j + 1])}
    for keyword in ('struct', 'class', 'union', 'enum'):
        if first == keyword or (first in ('enum',) and keyword == 'enum'):
            rest = [t for t in s[1:] if t not in ('class', 'struct', 'final', 'alignas')]
            if rest and re.fullmatch(r'[A-Za-z_]\w*', rest[0]):
                if len(s) <= 2 or s[-1] == ';' and len(rest) == 2:
                    return set()  # a declaration only
                return {rest[0]}
            return set()
    # A function (the name before the first parenthesis) or a variable (the name before = { [ or ;).
    depth = 0
    for j, t in enumerate(s):
        if t == '<':
            depth += 1
        elif t == '>':
            depth = max(0, depth - 1)
        elif depth == 0 and t in ('(', '=', '{', '[', ';', ':'):
            if t == ':' and j + 1 < len(s) and s[j + 1] == ':':
                continue
            j2 = j - 1
            if j2 >= 0 and s[j2] not in KEYWORDS and re.fullmatch(r'[A-Za-z_]\w*', s[j2]):
                return {signature(s, j2) if s[j2] in OVERLOADED else s[j2]}
            return set()
    return set()


def is_function(statement):
    """Whether a statement that reached its first brace is a function (a parenthesis before any = or brace)."""
    for t in drop_templates(statement):
        if t == '(':
            return True
        if t in ('=', '{'):
            return False
    return False


TESTS = os.path.dirname(os.path.abspath(__file__))


KNOWN = {}  # per file: the testing namespaces it declares itself, and the headers of the tests it includes


def testing_namespaces(path):
    """The namespaces named testing (halvorn::testing, halvorn::app::testing) that a source or header declares,
    itself or through the headers of the tests it includes."""
    found, seen, todo = set(), set(), [os.path.abspath(path)]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        if current not in KNOWN:
            KNOWN[current] = own_testing_namespaces(current)
        own, headers = KNOWN[current]
        found |= own
        todo.extend(headers)
    return found


def own_testing_namespaces(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        source = f.read()
    headers = []
    for header in re.findall(r'^\s*#\s*include\s+"([^"]+)"', source, re.M):
        for folder in (os.path.dirname(path), TESTS, os.path.join(TESTS, 'app')):
            candidate = os.path.normpath(os.path.join(folder, header))
            if candidate.startswith(TESTS + os.sep) and os.path.exists(candidate):
                headers.append(candidate)
                break
    found = set()
    tokens = TOKEN.findall(strip(source) or '')
    stack = []  # per brace: the namespace it opens, or None
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == 'namespace':
            j = i + 1
            while j < len(tokens) and tokens[j] not in ('{', '=', ';'):
                j += 1
            if j < len(tokens) and tokens[j] == '{':
                stack.append(''.join(tokens[i + 1:j]))
                full = '::'.join(n for n in stack if n)
                if full.split('::')[-1] == 'testing':
                    found.add(full)
                i = j + 1
                continue
        elif t == '{':
            stack.append(None)
        elif t == '}' and stack:
            stack.pop()
        i += 1
    return found, headers


def names_of(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        source = f.read()
    text = strip(source)
    if text is None:
        return None
    tokens = TOKEN.findall(text)
    names = set()
    directives = set()
    statement = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == '}':  # the end of a namespace
            statement = []
            i += 1
            continue
        if t == 'namespace' and not statement:
            j = i + 1
            while j < len(tokens) and tokens[j] not in ('{', '=', ';'):
                j += 1
            if j < len(tokens) and tokens[j] == '=':
                alias, start = tokens[j - 1], j + 1
                while j < len(tokens) and tokens[j] != ';':
                    j += 1
                # a namespace alias may be declared again for the same namespace
                names.add(f"alias {alias}={''.join(tokens[start:j]).removeprefix('::')}")
            i = j + 1
            continue
        if t == 'extern' and not statement and i + 2 < len(tokens) and tokens[i + 1] == '0' and tokens[i + 2] == '{':
            i += 3
            continue
        statement.append(t)
        if t == ';':
            if statement[:2] == ['using', 'namespace']:
                directives.add(''.join(statement[2:-1]))
            names |= declared(statement)
            statement = []
            i += 1
            continue
        if t == '{' and statement.count('(') > statement.count(')'):
            i = skip_braces(tokens, i)  # a braced value inside parentheses
            statement.append('}')
            continue
        if t == '{':
            function = statement[0] not in ('struct', 'class', 'union', 'enum') and is_function(statement)
            names |= declared(statement)
            i = skip_braces(tokens, i)
            if function:
                statement = []
            continue
        # a macro invocation on its own (TEST(...), Q_DECLARE_METATYPE(...)) ends at its closing parenthesis
        if t == ')' and re.fullmatch(r'[A-Z][A-Z0-9_]+', statement[0]) and statement.count('(') == statement.count(')'):
            if i + 1 < len(tokens) and tokens[i + 1] != ';' and tokens[i + 1] != '{':
                names |= declared(statement)
                statement = []
        i += 1
    # A using-directive reaches every file after it in a group, where the names it brings in could meet that file's
    # or make its unqualified names ambiguous: only files with the same using-directives share a group.
    names.add('using namespace ' + ' '.join(sorted(directives)))
    # GoogleTest's testing:: written inside namespace halvorn names halvorn::testing once a file before it in the
    # group has declared that (conflict).
    names |= {'<namespace ' + n + '>' for n in testing_namespaces(path)}
    if any(t == 'testing' and tokens[k + 1:k + 2] == ['::'] and (k == 0 or tokens[k - 1] != '::')
             for k, t in enumerate(tokens)):
        names.add(TESTING_UNQUALIFIED)
    return names


# GoogleTest's printers and operators are overloads for each file's own types, found through them: they are told apart
# by their parameters.
OVERLOADED = {'PrintTo'}
TESTING_UNQUALIFIED = '<testing::>'


def conflict(names, taken):
    """Whether a file declaring names can share a group with a file declaring taken."""
    # A file that writes testing:: must see no namespace of that name it does not see alone.
    spaces, takenSpaces = ({n for n in group if n.startswith('<namespace ')} for group in (names, taken))
    if TESTING_UNQUALIFIED in names and not takenSpaces <= spaces:
        return True
    if TESTING_UNQUALIFIED in taken and not spaces <= takenSpaces:
        return True
    if {n for n in names if n.startswith('using namespace ')} != {n for n in taken if n.startswith('using namespace ')}:
        return True
    def split(group):
        defined, brought = set(), {}
        for n in group:
            if n.startswith('using namespace '):
                continue
            if n.startswith('using '):
                full = n[len('using '):].removeprefix('::')
                brought.setdefault(full.split('::')[-1], set()).add(full)
            elif n.startswith('alias '):
                alias, full = n[len('alias '):].split('=', 1)
                brought.setdefault(alias, set()).add(full)
            elif n.startswith('<'):
                continue
            else:
                defined.add(n)
        return defined, brought
    defined, brought = split(names)
    takenDefined, takenBrought = split(taken)
    if defined & takenDefined or defined & set(takenBrought) or takenDefined & set(brought):
        return True
    # the same name brought in from two places
    return any(name in takenBrought and takenBrought[name] != fulls for name, fulls in brought.items())


def main():
    prefix, size = sys.argv[1], int(sys.argv[2])
    groups = []  # the members of each group with their names
    for path in sys.argv[3:]:
        names = names_of(path)
        if names is None:
            continue
        for members in groups:
            if len(members) < size and not any(conflict(names, taken) for _, taken in members):
                members.append((path, names))
                break
        else:
            groups.append([(path, names)])
    for number, members in enumerate(groups):
        if len(members) > 1:
            for path, _ in members:
                print(f'{prefix}_{number} {path}')


if __name__ == '__main__':
    main()
