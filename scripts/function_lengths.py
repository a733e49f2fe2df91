#!/usr/bin/env python3
"""Lists the longest function bodies of C++ sources (lines from the opening to the closing brace).
Usage: function_lengths.py [-n N] [--exclude REGEX] DIR...   (window/dialog procedures excluded by default)"""
import argparse, os, re, sys

def strip(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i); j = n if j < 0 else j
            out.append(' ' * (j - i)); i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2); j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (j - i - 1) + c); i = j + 1
        else:
            out.append(c); i += 1
    return ''.join(out)

def functions(path):
    text = strip(open(path, encoding='utf-8', errors='replace').read())
    stack, header_start, results = [], 0, []
    for i, c in enumerate(text):
        if c == '{':
            header = text[header_start:i]
            in_function = any(kind == 'f' for kind, _, _ in stack)
            if in_function:
                kind = 'b'
            elif re.search(r'\b(namespace|class|struct|union|enum)\b', header) and '(' not in header.split('{')[0].split(':')[0] or re.search(r'extern\s+"', header):
                kind = 'n'
            elif '(' in header and not header.rstrip().endswith('='):
                kind = 'f'
            else:
                kind = 'b'
            m = re.search(r'([~\w:]+)\s*\([^()]*(\([^()]*\)[^()]*)*\)[^()]*$', header) if kind == 'f' else None
            stack.append((kind, text.count('\n', 0, i) + 1, m.group(1) if m else header.strip()[:40]))
            header_start = i + 1
        elif c == '}':
            if stack:
                kind, line, name = stack.pop()
                if kind == 'f':
                    results.append((text.count('\n', 0, i) + 1 - line + 1, name, line))
            header_start = i + 1
        elif c == ';':
            header_start = i + 1
    return results

ap = argparse.ArgumentParser()
ap.add_argument('-n', type=int, default=15)
ap.add_argument('--exclude', default=r'(?i)proc$')
ap.add_argument('dirs', nargs='+')
a = ap.parse_args()
rows = []
for d in a.dirs:
    for root, _, files in os.walk(d):
        for f in files:
            if f.endswith(('.cpp', '.cc', '.h')):
                p = os.path.join(root, f)
                rows += [(l, n, p, line) for l, n, line in functions(p) if not re.search(a.exclude, n)]
rows.sort(reverse=True)
for l, n, p, line in rows[:a.n]:
    print(f'{l:5d}  {n}  {p}:{line}')
