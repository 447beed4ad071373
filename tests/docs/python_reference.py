"""Builds the Python API reference with Sphinx from the docstrings of the
radioprop package that is imported (PYTHONPATH: the build's package), with
warnings as errors. Usage: python_reference.py SOURCE_DIR OUTPUT_DIR"""

import sys

try:
    from sphinx.cmd.build import build_main
except ImportError:
    sys.exit("python_reference: Sphinx is missing; install python3-sphinx (scripts/setup.sh)")

HINT = """
The Python reference has warnings (above, each with the module and the
docstring line). A docstring is read as reStructuredText in the NumPy style
(sphinx.ext.napoleon):
  - sections are a title underlined with dashes: Parameters, Returns,
    Raises, Examples, ...; a parameter is "name : type" with its description
    indented below it;
  - an indented block (a table of fields, a layout drawn with spaces) must
    follow a line that ends in "::" and a blank line, and be followed by a
    blank line;
  - a list or definition list ends with a blank line before the text that
    follows it.
Fix the docstring named above; the build is docs/python (conf.py, *.rst).
"""


def main() -> int:
    source, output = sys.argv[1], sys.argv[2]
    # -E: read every docstring again (a cached environment would hide warnings).
    status = build_main(["-E", "-W", "--keep-going", "-q", "-b", "html", source, output])
    if status != 0:
        print(HINT, file=sys.stderr)
    else:
        print(f"Python reference: {output}/index.html")
    return status


if __name__ == "__main__":
    sys.exit(main())
