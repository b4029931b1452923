import pytest

from conftest import doc_texts
from vesk import Field, parse_text, render_text
from vesk._catalogue import CATALOGUE


def test_every_documented_text_renders_back_exactly():
    texts = doc_texts()
    assert len(texts) >= len(CATALOGUE)  # at least one per command: the markers were found
    for marker, text in texts.items():
        assert render_text(parse_text(text)) == text, marker


def test_repeated_headings_and_nesting_stay_in_text_order():
    fields = parse_text(doc_texts()["v5 0x09000002"])
    root = Field("", children=fields)
    services = root.all("ServiceTypeInfo")
    assert [s["ServiceTypeDescription"].value for s in services] == [
        "Basic support", "Proactive support"]
    contract = root["ServiceContractInfo"]
    assert contract["ServiceProviderInfo"]["PhoneNumber"].value == "+1 555 0100"
    assert [p["PolicyType"].value for p in contract.all("Policy")] == [
        "User Initiated", "Periodic"]
    assert contract.all("Policy")[0]["ExtendedData"].value == ""
    assert "Policy" in contract and "Nothing" not in contract
    assert contract.get("Nothing") is None
    with pytest.raises(KeyError):
        contract["Nothing"]


L = Field  # a leaf or a heading, for the table below


@pytest.mark.parametrize("text, fields, exact", [
    pytest.param("", [], True, id="empty text"),
    pytest.param("ExtendedData = \n", [L("ExtendedData", "")], True, id="empty value"),
    pytest.param("A = b = c\n", [L("A", "b = c")], True, id="value holding ' = '"),
    pytest.param("Time = 9:5:\n", [L("Time", "9:5:")], True, id="value ending in a colon"),
    pytest.param("Versions:\n\t = 6.0\n", [L("Versions", children=[L("", "6.0")])], True,
                 id="entry with an empty name"),
    pytest.param("\tA = 1\n\tB = 2\n", [L("", children=[L("A", "1"), L("B", "2")])], True,
                 id="group without a name"),
    pytest.param("A:\n\tB:\n\t\tC = 1\nD = 2\n",
                 [L("A", children=[L("B", children=[L("C", "1")])]), L("D", "2")], True,
                 id="back out of two headings"),
    pytest.param("Status = 0", [L("Status", "0")], False, id="no final line feed"),
    pytest.param("Garbage\n", [L("Garbage", "")], False, id="neither leaf nor heading"),
])
def test_parse_edge_cases(text, fields, exact):
    assert parse_text(text) == fields
    if exact:
        assert render_text(fields) == text


def test_a_heading_left_without_children_renders_as_the_library_does():
    assert render_text([L("Versions")]) == "Versions = \n"
