"""The docstring examples of the modules whose examples print what they
show run as doctests (those of the sweeps start clusters and are skipped)."""

import doctest

import numpy as np
import pytest

import radioprop
import radioprop.geodesy
import radioprop.hf
import radioprop.rays_3d


@pytest.mark.parametrize("module", [radioprop.geodesy, radioprop.hf, radioprop.rays_3d], ids=lambda m: m.__name__)
def test_docstring_examples(module):
    result = doctest.testmod(module, extraglobs={"np": np, "radioprop": radioprop},
                             optionflags=doctest.NORMALIZE_WHITESPACE)
    assert result.attempted > 0 and result.failed == 0
