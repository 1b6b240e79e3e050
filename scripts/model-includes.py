#!/usr/bin/env python3
"""scripts/model-includes.py [SOURCE-ROOT]: prints the include arrows of model/: which header includes which, which
.cpp needs a header of another unit, and the loops between units (a unit is a
header and its .cpp)."""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
model = os.path.join(root, 'model')
inc = re.compile(r'#include "([^"]+)\.h"')
units, edges = set(), {}
for name in sorted(os.listdir(model)):
    base, ext = os.path.splitext(name)
    if ext not in ('.h', '.cpp'):
        continue
    unit = base.replace('platform_posix', 'platform').replace('platform_windows', 'platform')
    units.add(unit)
    with open(os.path.join(model, name)) as f:
        for line in f:
            m = inc.match(line.strip())
            if m and os.path.exists(os.path.join(model, m.group(1) + '.h')) and m.group(1) != unit:
                edges.setdefault((unit, ext), set()).add(m.group(1))

print('headers (x.h -> y.h):')
for (u, ext), to in sorted(edges.items()):
    if ext == '.h':
        print(f'  {u}.h -> {", ".join(sorted(to))}')
print('sources needing more than their headers already bring (x.cpp -> y.h):')
for (u, ext), to in sorted(edges.items()):
    if ext == '.cpp':
        extra = sorted(to - edges.get((u, '.h'), set()))
        if extra:
            print(f'  {u}.cpp -> {", ".join(extra)}')
graph = {u: set() for u in units}
for (u, _), to in edges.items():
    graph[u] |= to
# Loops: strongly connected components of more than one unit.
index, low, stack, on, comps, n = {}, {}, [], set(), [], [0]
def visit(v):
    index[v] = low[v] = n[0]; n[0] += 1; stack.append(v); on.add(v)
    for w in graph.get(v, ()):
        if w not in index:
            visit(w); low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        comp = []
        while True:
            w = stack.pop(); on.discard(w); comp.append(w)
            if w == v: break
        if len(comp) > 1: comps.append(sorted(comp))
sys.setrecursionlimit(10000)
for v in sorted(graph):
    if v not in index: visit(v)
print('loops between units:', '; '.join(' <-> '.join(c) for c in comps) if comps else 'none')
