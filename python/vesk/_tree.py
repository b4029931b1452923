"""The result text as a tree: "name = value" leaves and "name:" headings over deeper lines."""

from __future__ import annotations

import dataclasses
from typing import Iterator, List, Optional


@dataclasses.dataclass
class Field:
    """One line of a result text: a leaf (``value``, no children) or a heading (children).

    Names repeat (two ``ServiceTypeInfo`` headings, say), so children stay a list in text
    order; ``field[name]`` and ``get`` give the first child of that name, ``all`` every one.
    """

    name: str
    value: str = ""
    children: List["Field"] = dataclasses.field(default_factory=list)

    @property
    def is_heading(self) -> bool:
        return bool(self.children)

    def get(self, name: str, default: Optional["Field"] = None) -> Optional["Field"]:
        for child in self.children:
            if child.name == name:
                return child
        return default

    def all(self, name: str) -> List["Field"]:
        return [child for child in self.children if child.name == name]

    def __getitem__(self, name: str) -> "Field":
        child = self.get(name)
        if child is None:
            raise KeyError(name)
        return child

    def __contains__(self, name: object) -> bool:
        return any(child.name == name for child in self.children)

    def __iter__(self) -> Iterator["Field"]:
        return iter(self.children)

    def __len__(self) -> int:
        return len(self.children)


def parse_text(text: str) -> List[Field]:
    """The top-level fields of a result text.

    A line is a leaf when it holds " = " (split at the first one), a heading when it ends in
    ":" instead; its depth is its count of leading tabs. A line deeper than any open heading
    stands for headings without a name, which the library renders as bare indentation. The
    text itself stays the exact record: a value holding a line feed, or a name holding " = ",
    cannot be told apart in it.
    """
    root = Field("")
    # The open headings: path[0] is the root, path[k] a heading at depth k - 1.
    path = [root]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines:
        body = line.lstrip("\t")
        depth = len(line) - len(body)
        del path[depth + 1:]
        while len(path) <= depth:
            nameless = Field("")
            path[-1].children.append(nameless)
            path.append(nameless)
        name, equals, value = body.partition(" = ")
        heading = not equals and body.endswith(":")
        if heading:
            name = body[:-1]
        field = Field(name, value)
        path[-1].children.append(field)
        if heading:
            path.append(field)
    return root.children


def render_text(fields: List[Field]) -> str:
    """The text the library renders for these top-level fields (the inverse of parse_text)."""
    out: List[str] = []

    def render(field: Field, depth: int) -> None:
        out.append("\t" * depth)
        if not field.children:
            out.append(f"{field.name} = {field.value}\n")
            return
        if field.name:
            out.append(f"{field.name}:\n")
        for child in field.children:
            render(child, depth + 1)

    for field in fields:
        render(field, 0)
    return "".join(out)
