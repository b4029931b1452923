"""The firmware's commands as veskctl's catalogue holds them, in its order.

The exports list only the commands the library registered, and a command whose firmware client
is missing is not registered; the report still gives it a section, as veskctl's does, and ``list``
takes the parameter sizes from here. The rows are generated at build time from the C++
catalogue (``_facts``).
"""

from typing import NamedTuple, Optional, Tuple

from ._facts import CATALOGUE_ROWS


class Entry(NamedTuple):
    name: str  # exact: three names end in a blank
    code: int
    type: int
    parameter_size: int


CATALOGUE: Tuple[Entry, ...] = tuple(Entry(*row) for row in CATALOGUE_ROWS)


def entry(code: int) -> Optional[Entry]:
    for e in CATALOGUE:
        if e.code == code:
            return e
    return None
