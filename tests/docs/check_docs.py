#!/usr/bin/env python3
"""Keeps the author's manual true to the player.

  check_docs.py entries SOURCE_DIR
      Every instruction of the instruction table has a reference entry in
      docs/instructions.md (a heading such as "### `addi`"), and every entry
      names an instruction of the table.

  check_docs.py examples SOURCE_DIR KORVANE_CHECK
      Every ```kvs example of docs/*.md is written to a file of its own and
      checked with korvane-check. An example fails on an ERROR line, on a
      NOTE line, and on an unknown-command warning for a word that is not a
      macro the example itself defines.

  check_docs.py links SOURCE_DIR
      Every link of docs/*.md to a page of the manual, or to a heading with
      "page.md#anchor" or "#anchor", leads to a page and heading that exist.
"""
import os
import re
import subprocess
import sys
import tempfile

TABLE_ENTRY = re.compile(r'^\s*\{"([^"]+)",\s*kveinstr_\w+\},', re.M)
HEADING_WORDS = re.compile(r'^#{2,4}\s.*$', re.M)
BACKTICKED = re.compile(r'`([^`\s]+)`')
KVS_BLOCK = re.compile(r'^```kvs[ \t]*\n(.*?)^```[ \t]*$', re.M | re.S)
UNKNOWN = re.compile(r'^// WARNING l\.(\d+): Unknown command: (\S+)')


def table_words(source_dir):
    path = os.path.join(source_dir, 'src', 'script', 'instruction_table.cpp')
    with open(path, encoding='utf-8') as f:
        return TABLE_ENTRY.findall(f.read())


def entry_words(source_dir):
    """The instruction words of the reference's entry headings, with the
    line number of each heading."""
    path = os.path.join(source_dir, 'docs', 'instructions.md')
    with open(path, encoding='utf-8') as f:
        text = f.read()
    words = []
    for m in re.finditer(r'^###\s+(.*)$', text, re.M):
        line = text.count('\n', 0, m.start()) + 1
        for word in BACKTICKED.findall(m.group(1)):
            words.append((word, line))
    return words


def check_entries(source_dir):
    table = table_words(source_dir)
    if len(set(table)) != len(table) or not table:
        print('instruction table could not be read')
        return 1
    entries = entry_words(source_dir)
    named = {w for w, _ in entries}
    failures = 0
    for word in table:
        if word not in named:
            print(f'docs/instructions.md: no reference entry for `{word}`')
            failures += 1
    seen = {}
    for word, line in entries:
        if word not in table:
            print(f'docs/instructions.md:{line}: entry names `{word}`, which is no instruction')
            failures += 1
        elif word in seen:
            print(f'docs/instructions.md:{line}: second entry for `{word}` (first at line {seen[word]})')
            failures += 1
        else:
            seen[word] = line
    return 1 if failures else 0


def examples(source_dir):
    """(file, line, text) of every kvs block of docs/*.md."""
    docs = os.path.join(source_dir, 'docs')
    found = []
    for name in sorted(os.listdir(docs)):
        if not name.endswith('.md'):
            continue
        with open(os.path.join(docs, name), encoding='utf-8') as f:
            text = f.read()
        for m in KVS_BLOCK.finditer(text):
            line = text.count('\n', 0, m.start(1)) + 1
            found.append((f'docs/{name}', line, m.group(1)))
    return found


def example_findings(checker, text, workdir):
    path = os.path.join(workdir, 'example.txt')
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    run = subprocess.run([checker, path], capture_output=True, text=True)
    macros = set(re.findall(r'^\s*#{0,2}begin\s+(\S+)', text, re.M))
    bad = []
    for out_line in run.stdout.splitlines():
        if out_line.startswith('// ERROR') or out_line.startswith('// NOTE'):
            bad.append(out_line)
        m = UNKNOWN.match(out_line)
        if m and m.group(2) not in macros:
            bad.append(out_line)
    if run.returncode == 2:
        bad.append(f'korvane-check could not read the example: {run.stderr.strip()}')
    return bad


def check_examples(source_dir, checker):
    found = examples(source_dir)
    if not found:
        print('no kvs examples found in docs/')
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as workdir:
        for doc, line, text in found:
            for finding in example_findings(checker, text, workdir):
                print(f'{doc}:{line}: {finding}')
                failures += 1
    return 1 if failures else 0


LINK = re.compile(r'\]\(([^)\s]*)\)')
FENCE = re.compile(r'^```.*?^```[ \t]*$', re.M | re.S)


def slug(heading):
    """The anchor a Markdown renderer gives a heading: lower case, without
    punctuation, blanks turned into hyphens."""
    text = heading.strip().lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors(text):
    found = set()
    for m in re.finditer(r'^#{1,6}\s+(.*?)\s*#*\s*$', FENCE.sub('', text), re.M):
        base = slug(m.group(1))
        name, n = base, 1
        while name in found:
            name = f'{base}-{n}'
            n += 1
        found.add(name)
    return found


def check_links(source_dir):
    docs = os.path.join(source_dir, 'docs')
    pages = {}
    for name in os.listdir(docs):
        if name.endswith('.md'):
            with open(os.path.join(docs, name), encoding='utf-8') as f:
                pages[name] = f.read()
    page_anchors = {name: anchors(text) for name, text in pages.items()}
    failures = 0
    for name, text in sorted(pages.items()):
        body = FENCE.sub(lambda m: '\n' * m.group(0).count('\n'), text)
        for m in LINK.finditer(body):
            target = m.group(1)
            if re.match(r'^[a-z]+:', target) or not target:
                continue
            page, _, anchor = target.partition('#')
            line = body.count('\n', 0, m.start()) + 1
            page = page or name
            if page not in pages:
                if not os.path.exists(os.path.normpath(os.path.join(docs, page))):
                    print(f'docs/{name}:{line}: link to {target}: no such file')
                    failures += 1
                continue
            if anchor and anchor not in page_anchors[page]:
                print(f'docs/{name}:{line}: link to {target}: no such heading in {page}')
                failures += 1
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == 'entries':
        return check_entries(argv[2])
    if len(argv) >= 3 and argv[1] == 'links':
        return check_links(argv[2])
    if len(argv) >= 4 and argv[1] == 'examples':
        return check_examples(argv[2], argv[3])
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
