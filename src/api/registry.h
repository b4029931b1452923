// The process-wide command registry behind the exports, and the two clients it runs on.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

class VESK;
class VESKCommand;
struct ClientGuid;

// The registered commands in catalogue order, owned. The registry owns the commands, the
// library owns the clients; commands keep plain pointers to their client.
extern VESKCommand** registry;
extern uint32_t registryCount;
extern VESK* hostInterfaceClient;
extern VESK* firmwareUpdateClient;

// Both modules' lists, host interface first; null when it would be empty.
VESKCommand** MergeCommandLists(VESK* hostInterface, VESK* firmwareUpdate, uint32_t* count);
// Index of the first entry with this code; registryCount when there is none.
uint32_t FindCommand(uint32_t code);
// The shared body of VeskCommandInvoke and VeskCommandInvokeParam.
uint32_t InvokeCommand(uint32_t code, char* buffer, uint32_t size, const uint8_t* parameter,
                       uint32_t parameterSize);
// Releases the registry and both clients.
void ReleaseRegistry();

// The caller-buffer rule: when the text is strictly shorter than the buffer, zero the whole
// buffer and copy the text; otherwise leave it untouched. True when it was copied.
bool CopyTextToBuffer(const std::string& text, char* buffer, uint32_t size);

// Runs one command on a private client and copies its stored response: 0, 1 or 2.
uint32_t RunSingleCommand(VESKCommand* command, uint8_t* buffer, uint32_t size,
                          const ClientGuid& guid);

}  // namespace vesk
