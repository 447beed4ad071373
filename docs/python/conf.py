# The Python reference: built from the docstrings of the package that is
# imported (the build's, or the installed one), never from the sources.
import radioprop

project = "radioprop"
author = "the radioprop developers"
copyright = "2026, the radioprop developers"
release = version = radioprop.__version__

extensions = ["sphinx.ext.autodoc", "sphinx.ext.napoleon"]
napoleon_google_docstring = False
napoleon_numpy_docstring = True
autodoc_member_order = "bysource"
autodoc_typehints = "signature"
html_theme = "alabaster"
html_static_path = []
