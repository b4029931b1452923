// What the benchmark programs share: the firmware each command is measured on, the request
// it sends, and its Invoke and raw exchange through the exports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/catalogue.h"
#include "sim/device.h"

namespace vesk::bench {

using Bytes = std::vector<uint8_t>;

// As a caller would size it; the text copy rule zeroes what the text leaves of it.
constexpr uint32_t kTextBufferSize = 4096;

// The name without its trailing blank, as tables and callgrind's dump names show it.
std::string Label(const CatalogueEntry& e);
// The profile a command is measured on: the default firmware, v5 for the three queries that
// no 6.x firmware offers, and for the firmware-update query the default firmware without
// its host-interface client, so that the raw exchange (which goes to the first registered
// command's client) reaches the firmware-update client too.
std::string ProfileFor(const CatalogueEntry& e);
// The same profiles, loaded: one per firmware a command is measured on.
std::shared_ptr<sim::Device> LoadFor(const CatalogueEntry& e);
// The hash entry query asks for handle 1, which the built-in firmwares have; no other
// command gets a parameter.
Bytes ParameterOf(const CatalogueEntry& e);
// The request the command itself sends, as the request log of one invocation shows it.
Bytes RequestOf(const CatalogueEntry& e, const Bytes& parameter);

// The most Invoke may cost against the raw exchange of the same reply: 1.5, and 2.0 for
// the four commands with the largest result trees (both audit records, both connectivity
// data queries). bench/invoke_cost.py holds the same list.
double RatioBound(const CatalogueEntry& e);

// VeskCommandInit on the command's firmware (served by the caller) with no version known, as a
// process that starts on that firmware would detect it; false, said on stderr, when it fails.
bool InitFor(const CatalogueEntry& e);

// VeskCommandInvoke, or VeskCommandInvokeParam with the parameter, into text of
// kTextBufferSize bytes.
uint32_t Invoke(const CatalogueEntry& e, const Bytes& parameter, char* text);
// VeskCommandInvokeBuffer of the request into reply, of the command's capacity.
uint32_t Exchange(const Bytes& request, Bytes& reply);

}  // namespace vesk::bench
