"""radioprop.plasma's model options: the defaults to the bit, the MEX
function's values with the same options, and the errors."""

import numpy as np
import pytest

import radioprop
from conftest import octave_values, same_bits

CALL = (0, 45, 90, 100, 6, 12, 0, 10, 10, 3, 50)
OPTIONS = [
    dict(foF2_maps="ccir"),
    dict(field="igrf", year=2010.5),
    dict(foF2_maps="ccir", field="igrf", year=1965),
    dict(foF2_maps="ccir", field="igrf", year=1965, profile="consistent"),
]


def test_defaults_named_or_none_give_the_same_grid():
    g = radioprop.plasma(*CALL)
    assert same_bits(g, radioprop.plasma(*CALL, foF2_maps="ursi", field="dipole", profile="text"))
    assert same_bits(g, radioprop.plasma(*CALL, foF2_maps=None, field=None, year=None, profile=None))
    for o in OPTIONS:
        other = radioprop.plasma(*CALL, **o)
        assert np.all(np.isfinite(other)) and not same_bits(g, other)


def test_options_equal_the_mex_function_with_the_same_struct():
    args = ", ".join("%.17g" % v for v in CALL)
    lines = []
    for k, o in enumerate(OPTIONS):
        fields = ", ".join("'%s', %s" % (n, "'%s'" % v if isinstance(v, str) else "%.17g" % v)
                           for n, v in o.items())
        lines.append(f"o{k} = plasma({args}, struct({fields}));")
    mex = octave_values(lines, [f"o{k}" for k in range(len(OPTIONS))])
    for o, want in zip(OPTIONS, mex):
        assert same_bits(radioprop.plasma(*CALL, **o), want), o


@pytest.mark.parametrize("options, message", [
    (dict(foF2_maps="itu"), "foF2_maps must be 'ursi' or 'ccir'"),
    (dict(foF2_maps=1), "foF2_maps must be a string"),
    (dict(field="igrf"), "field 'igrf' needs year, a decimal year from 1900 to 2030"),
    (dict(field="igrf", year=1899.5), "year must be a decimal year from 1900 to 2030"),
    (dict(field="igrf", year=float("nan")), "year must be a decimal year from 1900 to 2030"),
    (dict(field="igrf", year=[2000, 2001]), "year must be a single number"),
    (dict(year=2000), "year is used only with field 'igrf'"),
    (dict(profile="chapman"), "profile must be 'text' or 'consistent'"),
])
def test_bad_options_raise_value_errors(options, message):
    with pytest.raises(ValueError) as e:
        radioprop.plasma(*CALL, **options)
    assert str(e.value) == message


def test_an_unknown_keyword_is_named():
    with pytest.raises(TypeError, match="fof2"):
        radioprop.plasma(*CALL, fof2="ccir")
