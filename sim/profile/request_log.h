// The request log: with VESK_DEVICE_LOG naming a file, one JSON line per event is appended
// to it. Lines that record a message written to a client hold exactly "client" and
// "request"; every other line lacks "request", so readers of requests skip it.
#pragma once

#include <cstdint>
#include <string>

namespace vesk::sim {

// {"client":"<GUID, upper case>","request":"<hex, lower case>"}
void LogRequest(const uint8_t* guid, const uint8_t* request, uint32_t length);
// {"client":"<GUID>","<key>":"<value>"}: what became of a request, or a connect.
void LogClientEvent(const uint8_t* guid, const char* key, const std::string& value);

}  // namespace vesk::sim
