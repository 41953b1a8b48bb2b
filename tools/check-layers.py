#!/usr/bin/env python3
"""Lists every include that crosses into a layer its library does not declare, and with --link
every symbol a library uses that only such a layer defines.

    check-layers.py [--link] LAYERS.TXT [SOURCE-DIR]

LAYERS.TXT is written by CMake (tolm_finish_layers in cmake/Tolm.cmake): one line per
library with its folder, the sub-folders that are libraries of their own, the folders it may
include (its own, its group's and those of what it declared, transitively) and the system
packages it declares; "#order" lines give the parts of a group from the lowest up. Every
source under a library's folder is read:

  - "#include "dir/File.h"" must name a file under a folder the library may include;
  - "#include <...>" of a system library's headers needs that library's package in the
    declaring library (only the platform, and the named dependencies of net and media);
    system interfaces other than the C and C++ standard libraries are the platform's alone;
  - a part of an ordered group may include its own and lower parts only: an include of a
    higher part fails unless tools/layer-crossings.txt names it (a known crossing that waits
    for a seam: listed as a note).

With --link, the static libraries beside LAYERS.TXT (libNAME.a) are read with nm as well: a
symbol a library leaves undefined and another defines must be defined in a library whose folder
it may include and, inside an ordered group, in its own or a lower part. An include check misses
what the headers hide (a tree class's member defined in the layout's sources); the linker sees
it. Symbols no library defines (the system's) are not checked. A known one is named in
tools/link-crossings.txt ("part: library scope", the scope being the class or function the
symbols belong to) and listed as a note.

tests/ and bench/ sit above everything and are not checked. A crossing that is known and
waits for other work carries "layer-exception: why" in a comment on its line: it is listed as
a note and does not fail. Exits 1 and prints one line per crossing ("file:line: ...") when
there is any other.
"""

import collections
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Headers of system libraries, by the pkg-config package that provides them.
PACKAGE_HEADERS = [
    (re.compile(r'^openssl/'), 'openssl'),
    (re.compile(r'^(zlib|zconf)\.h$'), 'zlib'),
    (re.compile(r'^png(conf)?\.h$'), 'libpng'),
    (re.compile(r'^(jpeglib|jerror|jconfig|jmorecfg)\.h$'), 'libjpeg'),
    (re.compile(r'^tiff[a-z]*\.h$'), 'libtiff-4'),
    (re.compile(r'^cairo'), 'cairo'),
    (re.compile(r'^(hb[-a-z]*\.h|harfbuzz/)'), 'harfbuzz'),
    (re.compile(r'^(ft2build\.h|freetype/)'), 'freetype2'),
    (re.compile(r'^fontconfig/'), 'fontconfig'),
    (re.compile(r'^SDL2?[/_.]'), 'sdl2'),
    (re.compile(r'^unicode/'), 'icu-uc'),
    (re.compile(r'^libpsl\.h$'), 'libpsl'),
    (re.compile(r'^zip\.h$'), 'libzip'),
    (re.compile(r'^libsecret/'), 'libsecret-1'),
]
ICU_PACKAGES = {'icu-uc', 'icu-i18n'}

# The C standard library's headers: any layer may use them (as may it the C++ library's).
C_HEADERS = {
    'assert.h', 'complex.h', 'ctype.h', 'errno.h', 'fenv.h', 'float.h', 'inttypes.h', 'iso646.h',
    'limits.h', 'locale.h', 'math.h', 'setjmp.h', 'signal.h', 'stdalign.h', 'stdarg.h',
    'stdatomic.h', 'stdbool.h', 'stddef.h', 'stdint.h', 'stdio.h', 'stdlib.h', 'stdnoreturn.h',
    'string.h', 'tgmath.h', 'time.h', 'uchar.h', 'wchar.h', 'wctype.h',
}

SOURCE_SUFFIXES = ('.cpp', '.c', '.h', '.hpp', '.def', '.inc')


class Layer:
    def __init__(self, fields):
        self.name = fields[0]
        self.folder = fields[1]
        self.allowed = fields[3].split()
        self.packages = set(fields[4].split())


def read_layers(path):
    """The layers, and for each part of an ordered group: (group, its rank, the group's parts)."""
    layers = []
    ranks = {}
    with open(path, encoding='utf-8') as table:
        for line in table:
            if line.startswith('#order\t'):
                group, *parts = line.split('\t', 1)[1].split()
                for rank, part in enumerate(parts):
                    ranks[part] = (group, rank, parts)
                continue
            if line.startswith('#') or not line.strip():
                continue
            layers.append(Layer(line.rstrip('\n').split('\t')))
    for layer in layers:
        layer.rank = ranks.get(layer.name)
    return layers


def read_crossings(path):
    """The known crossings inside ordered groups: (part, header) pairs."""
    crossings = set()
    if os.path.exists(path):
        with open(path, encoding='utf-8') as table:
            for line in table:
                line = line.split('#', 1)[0].strip()
                if line:
                    part, _, header = line.partition(':')
                    crossings.add((part.strip(), header.strip()))
    return crossings


def under(path, folder):
    return path == folder or path.startswith(folder + '/')


def owner(path, layers):
    """The layer whose folder holds a path, or None. A sub-folder that is a library of its own
    is a layer of its own; one that is not (app/main) belongs to its folder's layer."""
    best = None
    for layer in layers:
        if under(path, layer.folder) and (best is None or len(layer.folder) > len(best.folder)):
            best = layer
    return best


def system_problem(header, layer):
    """Why the layer may not include a system header, or None."""
    if '.' not in header and '/' not in header:
        return None  # the C++ standard library
    if header in C_HEADERS:
        return None
    for pattern, package in PACKAGE_HEADERS:
        if pattern.search(header):
            allowed = layer.packages & ICU_PACKAGES if package == 'icu-uc' else package in layer.packages
            if allowed:
                return None
            return f'includes <{header}> of the package {package}, which {layer.name} does not declare'
    if under(layer.folder, 'platform'):
        return None  # the platform, or a module of it loaded while the program runs
    return f'includes the system interface <{header}>: only the platform layer calls the system'


def order_problem(header, layer, target):
    """Why a part of an ordered group may not include a header of a higher part, or None."""
    if target is None or layer.rank is None or target.rank is None or layer.rank[0] != target.rank[0]:
        return None
    if target.rank[1] <= layer.rank[1]:
        return None
    return f'includes "{header}" of {target.name}, above {layer.name} in the {layer.rank[0]} group'


def project_problem(header, layer, layers):
    """Why the layer may not include a header of the project, or None."""
    target = owner(header, layers)
    if target is not None and target.folder in layer.allowed:
        return order_problem(header, layer, target)
    where = f'{target.name} ({target.folder})' if target else header.split('/')[0] + '/'
    return f'includes "{header}" of {where}, which {layer.name} does not declare'


def check(source_dir, layers):
    crossings = read_crossings(os.path.join(source_dir, 'tools', 'layer-crossings.txt'))
    problems = []
    notes = []
    for layer in layers:
        root = os.path.join(source_dir, layer.folder)
        for folder, subfolders, files in os.walk(root):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), source_dir)
                if owner(path, layers) is not layer:
                    continue
                with open(os.path.join(source_dir, path), encoding='utf-8', errors='replace') as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        quote, header = match.groups()
                        if quote == '<':
                            why = system_problem(header, layer)
                        else:
                            why = project_problem(header, layer, layers)
                        if why and (layer.name, header) in crossings:
                            notes.append(f'{path}:{number}: {why} (tools/layer-crossings.txt)')
                        elif why and 'layer-exception:' in line:
                            notes.append(f'{path}:{number}: {why} (' + line.split('layer-exception:')[1].strip() + ')')
                        elif why:
                            problems.append(f'{path}:{number}: {why}')
    return problems, notes


def read_link_crossings(path):
    """The known link-time crossings: (part, defining library, scope) triples."""
    crossings = set()
    if os.path.exists(path):
        with open(path, encoding='utf-8') as table:
            for line in table:
                line = line.split('#', 1)[0].strip()
                if line:
                    part, _, rest = line.partition(':')
                    library, _, scope = rest.strip().partition(' ')
                    crossings.add((part.strip(), library, scope.strip()))
    return crossings


def scope_of(symbol):
    """The class or free function a demangled symbol belongs to: "Node" for "Node::DrawSelf(Rect&)"
    and "typeinfo for Node", "GetCascadeDocument" for "GetCascadeDocument(Node*)"."""
    for prefix in ('typeinfo name for ', 'typeinfo for ', 'vtable for ', 'VTT for ', 'guard variable for ',
                   'construction vtable for ', 'non-virtual thunk to ', 'virtual thunk to '):
        if symbol.startswith(prefix):
            symbol = symbol[len(prefix):]
    depth = 0
    for i, c in enumerate(symbol):
        if c in '<(':
            if c == '(' and depth == 0:
                return symbol[:i]
            depth += 1
        elif c in '>)':
            depth -= 1
        elif c == ':' and depth == 0 and symbol.startswith('::', i):
            return symbol[:i]
    return symbol


def demangle(symbols):
    if not symbols:
        return []
    result = subprocess.run(['c++filt'], input='\n'.join(symbols), capture_output=True, text=True, check=True)
    return result.stdout.split('\n')[:len(symbols)]


def link_check(build_dir, source_dir, layers):
    """The symbols each library uses from a library it may not reach: (problems, notes, libraries read)."""
    archives = {}
    for layer in layers:
        path = os.path.join(build_dir, f'lib{layer.name}.a')
        if os.path.exists(path):
            archives[path] = layer
    if not archives:
        return [f'{build_dir}: no library archive (libNAME.a) to read: build the libraries first'], [], 0
    # One nm for all the archives: each line "lib.a[member.o]: name type [value size]".
    listing = subprocess.run(['nm', '-P', '-g', '-A', *archives], capture_output=True, text=True, check=True).stdout
    defined = collections.defaultdict(set)
    undefined = collections.defaultdict(set)
    for line in listing.splitlines():
        where, _, fields = line.partition(': ')
        fields = fields.split()
        if len(fields) < 2:
            continue
        layer = archives[where.split('[', 1)[0]]
        if fields[1] in ('U', 'w'):
            undefined[layer.name].add(fields[0])
        else:
            defined[fields[0]].add(layer.name)
    by_name = {layer.name: layer for layer in layers}

    def reachable(layer, other):
        return other.folder in layer.allowed and order_problem('', layer, other) is None

    crossings = read_link_crossings(os.path.join(source_dir, 'tools', 'link-crossings.txt'))
    found = collections.defaultdict(list)  # (part, library, scope) -> demangled symbols
    for layer in archives.values():
        wrong = []
        for symbol in sorted(undefined[layer.name]):
            owners = defined.get(symbol)
            if not owners or layer.name in owners or any(reachable(layer, by_name[o]) for o in owners):
                continue
            wrong.append((symbol, sorted(owners)[0]))
        for (symbol, library), name in zip(wrong, demangle([symbol for symbol, _ in wrong])):
            found[(layer.name, library, scope_of(name))].append(name)
    for names in found.values():
        names.sort()
    problems, notes = [], []
    for (part, library, scope), names in sorted(found.items()):
        layer, other = by_name[part], by_name[library]
        if other.folder in layer.allowed:
            why = f'above {part} in the {layer.rank[0]} group'
        else:
            why = f'which {part} does not declare'
        if (part, library, scope) in crossings:
            notes.append(f'lib{part}.a uses {len(names)} symbol(s) of {scope} from lib{library}.a, {why} '
                         '(tools/link-crossings.txt)')
        else:
            for name in names:
                problems.append(f'lib{part}.a uses {name} of lib{library}.a, {why}')
    return problems, notes, len(archives)


def main(argv):
    link = '--link' in argv[1:]
    argv = [arg for arg in argv if arg != '--link']
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    source_dir = argv[2] if len(argv) == 3 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    layers = read_layers(argv[1])
    problems, notes = check(source_dir, layers)
    if link:
        link_problems, link_notes, count = link_check(os.path.dirname(os.path.abspath(argv[1])), source_dir, layers)
        problems += link_problems
        notes += link_notes
        print(f'{count} libraries read for the symbols they use')
    for note in notes:
        print('note: ' + note)
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include(s) or symbol(s) cross into undeclared layers or up the parts of a group; '
              'declare the dependency in CMakeLists.txt if it runs down the layers, else move the code or add a seam',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
