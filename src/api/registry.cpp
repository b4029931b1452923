#include "api/registry.h"

#include <cstring>
#include <new>

#include "commands/host_commands.h"
#include "framework/vesk_command.h"
#include "fwu/fwu_commands.h"
#include "protocol/catalogue.h"
#include "protocol/status.h"
#include "startup/create_client.h"
#include "transport/client.h"
#include "transport/unanswered.h"

namespace vesk {

VESKCommand** registry = nullptr;
uint32_t registryCount = 0;
VESK* hostInterfaceClient = nullptr;
VESK* firmwareUpdateClient = nullptr;

// Either client may be null, and a list that could not be built counts as empty. Host interface
// commands come first, which the shortcut in FindCommand relies on. The caller owns the returned
// array and its commands; null comes with a count of 0.
VESKCommand** MergeCommandLists(VESK* hostInterface, VESK* firmwareUpdate, uint32_t* count) {
  uint32_t a = 0;
  uint32_t b = 0;
  VESKCommand** first = hostInterface ? CreateHostInterfaceCommands(hostInterface, &a) : nullptr;
  VESKCommand** second =
      firmwareUpdate ? CreateFirmwareUpdateCommands(firmwareUpdate, &b) : nullptr;
  *count = a + b;
  VESKCommand** merged = *count != 0 ? new (std::nothrow) VESKCommand*[*count] : nullptr;
  if (merged == nullptr) {
    // Without a merged array nobody would own the commands, so they are deleted here.
    for (uint32_t i = 0; i < a; ++i) delete first[i];
    for (uint32_t i = 0; i < b; ++i) delete second[i];
    *count = 0;
  } else {
    for (uint32_t i = 0; i < a; ++i) merged[i] = first[i];
    for (uint32_t i = 0; i < b; ++i) merged[a + i] = second[i];
  }
  // Only the two source arrays are freed; on success their commands now belong to the merged one.
  delete[] first;
  delete[] second;
  return merged;
}

uint32_t FindCommand(uint32_t code) {
  // A registry of more than one command holds the catalogue's rows in order from the first,
  // so the place of a code's row is looked at first.
  Row row{};
  if (registryCount > 1 && FindRow(code, &row)) {
    const uint32_t index = static_cast<uint32_t>(row);
    // The row is only a guess at the place: the bound and the code are both checked, and a miss
    // falls back to the full scan.
    if (index < registryCount && registry[index]->GetCommandCode() == code) return index;
  }
  for (uint32_t i = 0; i < registryCount; ++i) {
    if (registry[i]->GetCommandCode() == code) return i;
  }
  return registryCount;
}

uint32_t InvokeCommand(uint32_t code, char* buffer, uint32_t size, const uint8_t* parameter,
                       uint32_t parameterSize) {
  if (registryCount == 0) return kStatusNothing;
  const uint32_t index = FindCommand(code);
  if (index == registryCount) return kStatusBadArgument;
  if (buffer == nullptr && size != 0) return kStatusBadArgument;
  VESKCommand* command = registry[index];
  // Text is written only after a successful execution, so a failed one returns its own status and
  // leaves the buffer alone.
  const uint32_t status = command->Execute(parameter, parameterSize);
  if (status != kStatusSuccess) return status;
  return command->WriteResponseText(buffer, size) ? kStatusSuccess : kStatusFailure;
}

// Also works on an empty or partly built registry, as Init uses it both before building and after
// a failure.
void ReleaseRegistry() {
  for (uint32_t i = 0; i < registryCount; ++i) delete registry[i];
  delete[] registry;
  registry = nullptr;
  registryCount = 0;
  DestroyClient(hostInterfaceClient);
  DestroyClient(firmwareUpdateClient);
}

bool CopyTextToBuffer(const std::string& text, char* buffer, uint32_t size) {
  // Equal sizes are refused because the terminator needs a byte: a 5-character text needs a size
  // of at least 6. On refusal the buffer is left unchanged.
  if (buffer == nullptr || text.size() >= size) return false;
  std::memset(buffer, 0, size);
  std::memcpy(buffer, text.data(), text.size());
  return true;
}

namespace {

// Destroys a client however its scope is left.
class ClientHolder {
 public:
  explicit ClientHolder(VESK* client) : client_(client) {}
  ~ClientHolder() { DestroyClient(client_); }
  ClientHolder(const ClientHolder&) = delete;
  ClientHolder& operator=(const ClientHolder&) = delete;
  VESK* get() const { return client_; }

 private:
  VESK* client_;
};

// Detaches a command from a client however its scope is left.
class TransportDetacher {
 public:
  explicit TransportDetacher(VESKCommand* command) : command_(command) {}
  ~TransportDetacher() { command_->SetTransport(nullptr); }
  TransportDetacher(const TransportDetacher&) = delete;
  TransportDetacher& operator=(const TransportDetacher&) = delete;

 private:
  VESKCommand* command_;
};

}  // namespace

uint32_t RunSingleCommand(VESKCommand* command, uint8_t* buffer, uint32_t size,
                          const ClientGuid& guid) {
  // The detection, the connect and the query meet one firmware: once it has left a request
  // unanswered, the rest of the call does not wait for it again.
  UnansweredWatch watch;
  ClientHolder holder(CreateClient(guid, false));
  VESK* client = holder.get();
  std::memset(buffer, 0, size);
  command->SetTransport(client);
  TransportDetacher detach(command);
  if (command->Execute(nullptr, 0) != kStatusSuccess) return kStatusFailure;
  if (command->GetResponseLength() == 0) return kStatusNothing;
  command->GetResponseBuffer(buffer, size);
  return kStatusSuccess;
}

}  // namespace vesk
