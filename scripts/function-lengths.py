#!/usr/bin/env python3
"""Lists the functions in src/ and tools/ longer than the style allows.

A function may take 60 lines, up to 80 with a reason in a comment beside it,
never more. This asks clang (clang-query-14, from the clang-tools-14 package)
for every function definition, so a lambda, a constructor or a member defined
in a header counts as what it is. Its length runs from the first line of the
declaration to the closing brace. Each function over the limit is printed with
the comment just above it, where the reason would stand.

Needs a configured build folder (it reads compile_commands.json):
    scripts/function-lengths.py build [LIMIT]
The exit status is 1 when a function is longer than 80 lines.
"""
import json
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

QUERY = ('match functionDecl(isDefinition(), unless(isImplicit()), '
         'isExpansionInFileMatching("/(src|tools)/"))')
# "FunctionDecl 0x... </path/a.cpp:12:1, line:40:1> ..." or "<line:12:1, col:5>"
RANGE = re.compile(r'^(?:CXXMethod|CXXConstructor|CXXDestructor|CXXConversion|Function)Decl 0x[0-9a-f]+ '
                   r'(?:\w+ 0x[0-9a-f]+ )*<(?:(?P<file>/[^:]+):(?P<l1>\d+)|line:(?P<l1b>\d+)):\d+, '
                   r'(?:line:(?P<l2>\d+):\d+|col:\d+)> .*?(?P<name>~?[\w:]+|operator\S+) \'')


def query(build, source):
    done = subprocess.run(['clang-query-14', '-p', str(build), str(source), '-c', 'set output dump', '-c', QUERY],
                          capture_output=True, text=True)
    if ' error: ' in done.stderr:
        print(f'function-lengths: clang could not read all of {source}; its figures may be missing', file=sys.stderr)
    return done.stdout


def definitions(build, sources, root):
    """(file, first line, last line, name) for every definition clang reports."""
    found = {}
    with ThreadPoolExecutor(max_workers=6) as pool:
        outputs = list(pool.map(lambda source: query(build, source), sources))
    for source, out in zip(sources, outputs):
        current = str(source)
        for line in out.splitlines():
            m = RANGE.match(line)
            if not m:
                continue
            current = m.group('file') or current
            first = int(m.group('l1') or m.group('l1b'))
            last = int(m.group('l2') or first)
            path = Path(current).resolve()
            if root in path.parents:
                found[(path, first)] = (path, first, last, m.group('name'))
    return found.values()


def comment_above(path, first):
    lines = path.read_text(errors='replace').splitlines()
    out, k = [], first - 2
    while k >= 0 and lines[k].strip().startswith('//'):
        out.insert(0, lines[k].strip())
        k -= 1
    return out


def main():
    if not shutil.which('clang-query-14'):
        sys.exit('function-lengths: clang-query-14 is missing (scripts/setup.sh --lengths installs clang-tools-14)')
    build = Path(sys.argv[1]).resolve()
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    root = Path(__file__).resolve().parent.parent
    commands = json.loads((build / 'compile_commands.json').read_text())
    sources = sorted({Path(c['file']).resolve() for c in commands
                      if re.search(r'/(src|tools)/', c['file']) and str(build) not in c['file']})
    too_long = False
    for path, first, last, name in sorted(definitions(build, sources, root)):
        length = last - first + 1
        if length > limit:
            too_long |= length > 80
            print(f'{length:4d}  {path.relative_to(root)}:{first}  {name}')
            for line in comment_above(path, first):
                print(f'        {line[:110]}')
    sys.exit(1 if too_long else 0)


main()
