"""The documents' examples run as written, and their links lead somewhere.

    doc_examples.py links SOURCE_DIR
    doc_examples.py octave SOURCE_DIR PAGE MEX_DIR EXAMPLES_DIR OCTAVE [ARGS...]
    doc_examples.py python SOURCE_DIR PAGE

The pages are README.md and docs/*.md. A fenced block marked ```octave (or
```matlab) or ```python is an example; the blocks of one language on one
page run in order in one fresh session, in an empty folder, so a later block
may use what an earlier one made. A block right after the line
<!-- not run: REASON --> is skipped (a call that needs something a test
machine does not have).
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

LANGUAGES = {"octave": "octave", "matlab": "octave", "python": "python"}
FENCE = re.compile(r"^```\s*([A-Za-z0-9_+-]*)\s*$")
NOT_RUN = re.compile(r"^<!--\s*not run:.*-->\s*$")
LINK = re.compile(r"\]\(([^)\s]+)\)")
TIMEOUT_S = 600


def pages(root):
    return [root / "README.md", *sorted((root / "docs").glob("*.md"))]


def blocks(page):
    """(language, first line number, code) of every example on a page."""
    lines = page.read_text(encoding="utf-8").split("\n")
    found, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        language = LANGUAGES.get(m.group(1).lower())
        skipped = i > 0 and NOT_RUN.match(lines[i - 1].strip())
        start, i = i + 1, i + 1
        while i < len(lines) and not FENCE.match(lines[i]):
            i += 1
        if i == len(lines):
            sys.exit(f"{page}:{start}: a code block that is never closed")
        if language and not skipped:
            found.append((language, start + 1, "\n".join(lines[start:i])))
        i += 1
    return found


def relative(page, root):
    return page.relative_to(root).as_posix()


def octave_driver(page, root, examples):
    """An Octave script that runs each block in turn and names the failing one."""
    out = ["warning('off', 'Octave:gnuplot-graphics');",
           "set(0, 'defaultfigurevisible', 'off');"]
    for _, line, code in examples:
        where = f"{relative(page, root)}:{line}"
        out += ["try", code, "catch doc_example_error",
                f"  fprintf(2, '\\n%s: the example fails: %s\\n', '{where}', doc_example_error.message);",
                "  exit(1);", "end"]
    return "\n".join(out) + "\n"


PYTHON_DRIVER = """\
import json, sys, traceback
if __name__ == "__main__":   # the workers of a sweep import this script
    page, examples = json.loads(open(sys.argv[1], encoding="utf-8").read())
    scope = {"__name__": "__main__"}
    for line, code in examples:
        try:
            # Blank lines before the code: a traceback gives the page's own lines.
            exec(compile("\\n" * (line - 1) + code, page, "exec"), scope)
        except BaseException:
            traceback.print_exc()
            print(f"\\n{page}:{line}: the example fails", file=sys.stderr)
            sys.exit(1)
"""


def run(page, root, language, examples, argv):
    with tempfile.TemporaryDirectory(prefix="doc-examples-") as work:
        if language == "octave":
            mex, examples_dir = (Path(d).resolve() for d in argv[:2])
            octave = argv[2:]
            script = Path(work) / "doc_examples.m"
            script.write_text(octave_driver(page, root, examples), encoding="utf-8")
            command = [*octave, "--no-gui", "--norc", "--quiet", "--no-history",
                       "--no-window-system", "--eval",
                       f"addpath('{mex}'); addpath('{examples_dir}'); source('{script}')"]
        else:
            payload = Path(work) / "doc_examples.json"
            payload.write_text(json.dumps([str(page), [(line, code) for _, line, code in examples]]),
                               encoding="utf-8")
            script = Path(work) / "doc_examples_driver.py"
            script.write_text(PYTHON_DRIVER, encoding="utf-8")
            command = [sys.executable, str(script), str(payload)]
        env = dict(os.environ, MPLBACKEND="Agg", DISPLAY="")
        done = subprocess.run(command, cwd=work, env=env, timeout=TIMEOUT_S)
        return done.returncode == 0


def check_examples(root, language, page, argv):
    examples = [b for b in blocks(page) if b[0] == language]
    if not examples:
        sys.exit(f"doc_examples: no {language} examples on {relative(page, root)}")
    start = time.monotonic()
    if not run(page, root, language, examples, argv):
        sys.exit(f"doc_examples: one of the {language} examples of {relative(page, root)} fails (see "
                 "above); mend the example or the code, or mark a block that cannot run on a "
                 "test machine with <!-- not run: REASON --> on the line before it")
    print(f"doc_examples: {len(examples)} {language} examples of {relative(page, root)} ran "
          f"in {time.monotonic() - start:.1f} s")


def anchors(page):
    """The heading anchors of a page, as the repository's Markdown viewer makes them."""
    out, fenced = set(), False
    for line in page.read_text(encoding="utf-8").split("\n"):
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced and line.startswith("#"):
            title = line.lstrip("#").strip().lower()
            out.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return out


def check_links(root):
    broken = []
    for page in [*pages(root), root / "CHANGELOG.md", root / "bench" / "RESULTS.md"]:
        if not page.exists():
            continue
        text = page.read_text(encoding="utf-8")
        for n, line in enumerate(text.split("\n"), 1):
            for link in LINK.findall(line):
                if re.match(r"[a-z]+:", link):
                    continue  # a URL: not checked offline
                path, _, anchor = link.partition("#")
                target = (page.parent / path).resolve() if path else page
                if not target.exists():
                    broken.append(f"{relative(page, root)}:{n}: {link}: no such file")
                elif anchor and target.suffix == ".md" and anchor not in anchors(target):
                    broken.append(f"{relative(page, root)}:{n}: {link}: no heading "
                                  f"'{anchor}' in {relative(target, root)}")
    if broken:
        sys.exit("doc_examples: broken links (a page or heading was renamed or moved?):\n  "
                 + "\n  ".join(broken))
    print("doc_examples: every link leads to a file and heading that exist")


def main():
    mode, root, *argv = sys.argv[1:]
    root = Path(root).resolve()
    if mode == "links":
        check_links(root)
    else:
        check_examples(root, mode, (root / argv[0]).resolve(), argv[1:])


if __name__ == "__main__":
    main()
