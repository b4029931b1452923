"""python3 -m vesk: see vesk._cli."""

import sys

from ._cli import main

sys.exit(main())
