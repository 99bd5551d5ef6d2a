#!/usr/bin/env python3
"""Cases of unity_groups.py: pairs of small test sources, and whether it may compile them as one source.

Usage: unity_groups_cases.py WORK-DIR ; exits non-zero naming each case it gets wrong.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# (case, first source, second source, whether they may share a group)
CASES = [
    ('helpers of other names',
     'namespace halvorn {\nnamespace {\nint Width() { return 3; }\n}\n}\n',
     'namespace halvorn {\nnamespace {\nint Height() { return 4; }\n}\n}\n', True),
    ('a helper of the same name',
     'namespace halvorn {\nnamespace {\nint Size(int a) { return a; }\n}\n}\n',
     'namespace halvorn {\nnamespace {\nint Size(double a) { return 2 * a; }\n}\n}\n', False),
    ('a constant of the same name',
     'namespace {\nconstexpr int Width = 3;\n}\n',
     'namespace {\nconst std::vector<int> Width = {1, 2};\n}\n', False),
    ('a type of the same name',
     'namespace {\nstruct Case {\n    int A;\n};\n}\n',
     'namespace {\nenum class Case { A, B };\n}\n', False),
    ('a helper with default arguments before another',
     'namespace {\nint Make(int a = 1) { return a; }\nint Grade(int a) { return a; }\n}\n',
     'namespace {\nint Grade(int b, int c = 2) { return b + c; }\n}\n', False),
    ('a using-declaration of a name the other defines',
     'namespace {\nusing halvorn::testing::ArcsecRad;\n}\n',
     'namespace {\nconstexpr double ArcsecRad = 1e-6;\n}\n', False),
    ('the same using-declaration written two ways',
     'using ::testing::ElementsAre;\n', 'using testing::ElementsAre;\n', True),
    ('the same namespace alias',
     'namespace fs = std::filesystem;\n', 'namespace fs = std::filesystem;\n', True),
    ('other using-directives',
     'using namespace halvorn;\nint A() { return 1; }\n', 'int B() { return 2; }\n', False),
    ('the same test case',
     'TEST(Frames, AreRead) {\n}\n', 'TEST(Frames, AreRead) {\n}\n', False),
    ('printers of other types',
     'void PrintTo(const A& value, std::ostream* out) {\n}\n',
     'void PrintTo(const B& b, std::ostream* out) {\n}\n', True),
    ('printers of the same type',
     'inline void PrintTo(const A& value, std::ostream* out) {\n}\n',
     'inline void PrintTo(const A& a, std::ostream* o) {\n}\n', False),
    ("testing:: after a file that declares halvorn::testing",
     'namespace halvorn::testing {\nint Helper();\n}\n',
     'namespace halvorn {\nclass T : public testing::Test {};\n}\n', False),
    ('a macro definition',
     '#define WIDTH 3\n', 'int B() { return 2; }\n', False),
    ('names in strings and comments',
     'namespace {\n// int Size() is not here\nconst char* Text = "int Size() {}";\n}\n',
     'namespace {\nint Size() { return 1; }\n}\n', True),
]


def grouped(work, first, second):
    paths = []
    for name, text in (('FirstTest.cpp', first), ('SecondTest.cpp', second)):
        path = os.path.join(work, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        paths.append(path)
    out = subprocess.run([sys.executable, os.path.join(HERE, 'unity_groups.py'), 'cases', '8', *paths],
                         capture_output=True, text=True, check=True).stdout
    return len(out.split()) == 4  # two "GROUP FILE" lines


def main():
    work = sys.argv[1]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wrong = [name for name, first, second, together in CASES if grouped(work, first, second) != together]
    shutil.rmtree(work, ignore_errors=True)
    for name in wrong:
        print(f'unity_groups.py gets this case wrong: {name}')
    sys.exit(1 if wrong else 0)


if __name__ == '__main__':
    main()
