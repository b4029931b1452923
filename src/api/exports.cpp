// The exported C functions. Nothing may escape them but a status: every body runs inside a
// catch-all, since a C caller cannot handle a C++ exception.
#include <cstring>
#include <memory>

#include <VeskCommands.h>

#include "api/registry.h"
#include "commands/host_commands.h"
#include "framework/vesk_command.h"
#include "fwu/fwu_commands.h"
#include "protocol/catalogue.h"
#include "protocol/status.h"
#include "startup/create_client.h"
#include "transport/transport.h"
#include "transport/unanswered.h"

using namespace vesk;

namespace {

// Passes the body's own status through unchanged and turns an exception of any type into
// kStatusFailure.
template <typename Body>
uint32_t Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return kStatusFailure;
  }
}

// As Guarded, but a failure that escapes the body first undoes what the call made.
template <typename Body, typename Undo>
uint32_t Guarded(Body body, Undo undo) {
  try {
    return body();
  } catch (...) {
  }
  // The undo has a try of its own, so an exception thrown while cleaning up is swallowed as well.
  // Only an exception in the body leads here: a body that returns a failure status has to clean up
  // before it returns.
  try {
    undo();
  } catch (...) {
  }
  return kStatusFailure;
}

// Runs one query without the registry, so it needs no VeskCommandInit: the command starts without
// a client, and RunSingleCommand connects one for this call alone. The caller passes no size, so
// its buffer must hold the full capacity that the catalogue gives for the row; that many bytes are
// written even when the query fails.
uint32_t RunSingleExport(Row row, uint8_t* buffer, const ClientGuid& guid) {
  if (buffer == nullptr) return kStatusFailure;
  const uint32_t size = CatalogueRow(row).capacity;
  return Guarded(
      [&] {
        // The unique_ptr frees the command on every way out, an exception included. The firmware
        // update command is constructed directly, the others come from the host interface factory,
        // which may return null.
        std::unique_ptr<VESKCommand> command(row == Row::FwuGetVersion
                                                 ? new FwuGetVersion(nullptr)
                                                 : CreateHostInterfaceCommand(row, nullptr));
        if (!command) {
          std::memset(buffer, 0, size);
          return kStatusFailure;
        }
        return RunSingleCommand(command.get(), buffer, size, guid);
      },
      // A failed query leaves the whole buffer zero.
      [&] { std::memset(buffer, 0, size); });
}

}  // namespace

extern "C" {

VESK_API uint32_t VESK_CALL VeskCommandInit(void) {
  return Guarded(
      [] {
        // A second Init without DeInit starts afresh instead of leaking the earlier registry.
        ReleaseRegistry();
        // Both clients and every detection between them meet one firmware: once it has left
        // a request unanswered, the rest of the call does not wait for it again.
        UnansweredWatch watch;
        hostInterfaceClient = CreateClient(kXoltClientGuid, false);
        firmwareUpdateClient = CreateClient(kFirmwareUpdateClientGuid, false);
        registry = MergeCommandLists(hostInterfaceClient, firmwareUpdateClient, &registryCount);
        if (registry == nullptr) {
          ReleaseRegistry();
          return kStatusFailure;
        }
        return kStatusSuccess;
      },
      // A failed Init holds nothing: no registry, no connected client.
      [] { ReleaseRegistry(); });
}

VESK_API uint32_t VESK_CALL VeskCommandDeInit(void) {
  return Guarded([] {
    ReleaseRegistry();
    return kStatusSuccess;
  });
}

// Gives 0 before a successful Init and again after DeInit.
VESK_API uint32_t VESK_CALL VeskCommandGetNumOfSupportedCommands(void) {
  return registryCount;
}

// Fills two parallel arrays in registry order, stopping at maximum: with 5 commands registered and
// a maximum of 3, the first 3 are written and the status is still success. The full count comes
// from VeskCommandGetNumOfSupportedCommands.
VESK_API uint32_t VESK_CALL VeskCommandGetAllCommands(uint32_t* codes, uint32_t* types,
                                                      uint32_t maximum) {
  return Guarded([&] {
    const uint32_t n = registryCount < maximum ? registryCount : maximum;
    // Null arrays are accepted when nothing would be written, that is, with an empty registry or a
    // maximum of 0.
    if (n != 0 && (codes == nullptr || types == nullptr)) return kStatusBadArgument;
    for (uint32_t i = 0; i < n; ++i) {
      codes[i] = registry[i]->GetCommandCode();
      types[i] = registry[i]->GetCommandType();
    }
    return kStatusSuccess;
  });
}

VESK_API uint32_t VESK_CALL VeskCommandGetCommandName(uint32_t code, char* buffer, uint32_t size) {
  return Guarded([&] {
    const uint32_t index = FindCommand(code);
    // FindCommand returns registryCount for an unknown code, which is also what it returns for
    // every code while the registry is empty.
    if (index == registryCount) return kStatusBadArgument;
    if (buffer == nullptr && size != 0) return kStatusBadArgument;
    CopyTextToBuffer(registry[index]->GetName(), buffer, size);
    return kStatusSuccess;
  });
}

VESK_API uint32_t VESK_CALL VeskCommandInvoke(uint32_t code, char* buffer, uint32_t size) {
  return Guarded([&] { return InvokeCommand(code, buffer, size, nullptr, 0); });
}

VESK_API uint32_t VESK_CALL VeskCommandInvokeParam(uint32_t code, char* buffer, uint32_t size,
                                                   const uint8_t* parameter,
                                                   uint32_t parameterSize) {
  return Guarded([&] { return InvokeCommand(code, buffer, size, parameter, parameterSize); });
}

// Exchanges raw bytes instead of running a command looked up by code.
VESK_API uint32_t VESK_CALL VeskCommandInvokeBuffer(const uint8_t* request, uint32_t requestLength,
                                                    uint8_t* response, uint32_t capacity,
                                                    uint32_t* received) {
  return Guarded([&] {
    if (registryCount == 0) return kStatusNothing;
    if (request == nullptr || received == nullptr || (response == nullptr && capacity != 0)) {
      return kStatusBadArgument;
    }
    // Any command could carry the bytes; the first one is known to exist once the count is not 0.
    // It belongs to the host interface client when that client's commands were registered,
    // otherwise to the firmware update client.
    return registry[0]->Transact(request, requestLength, response, capacity, received);
  });
}

// Copies out the response the command already holds and does not execute it, so an invoke of the
// same code has to come first.
VESK_API uint32_t VESK_CALL VeskCommandGetResponseBuffer(uint32_t code, uint8_t* buffer,
                                                         uint32_t size) {
  return Guarded([&] {
    if (buffer == nullptr && size != 0) return kStatusBadArgument;
    const uint32_t index = FindCommand(code);
    // Cleared before the lookup result is checked, so an unknown code leaves zeros in the buffer,
    // not the caller's earlier contents.
    if (buffer != nullptr) std::memset(buffer, 0, size);
    if (index == registryCount) return kStatusBadArgument;
    registry[index]->GetResponseBuffer(buffer, size);
    return kStatusSuccess;
  });
}

// A result of 0 means either an unknown code or a command that holds no response.
VESK_API uint32_t VESK_CALL VeskCommandGetResponseBufferSize(uint32_t code) {
  const uint32_t index = FindCommand(code);
  return index == registryCount ? 0 : registry[index]->GetResponseLength();
}

VESK_API uint32_t VESK_CALL GetLocalSystemAccountC(uint8_t* buffer) {
  return RunSingleExport(Row::GetLocalSystemAccount, buffer, kXoltClientGuid);
}

VESK_API uint32_t VESK_CALL GetCodeVersionsC(uint8_t* buffer) {
  return RunSingleExport(Row::GetCodeVersions, buffer, kXoltClientGuid);
}

VESK_API uint32_t VESK_CALL GetInterfaceVersionC(uint8_t* buffer) {
  return RunSingleExport(Row::GetInterfaceVersion, buffer, kXoltClientGuid);
}

// Unlike the three queries above, this one connects with the firmware update client's GUID.
VESK_API uint32_t VESK_CALL FwuGetVersionC(uint8_t* buffer) {
  return RunSingleExport(Row::FwuGetVersion, buffer, kFirmwareUpdateClientGuid);
}

}  // extern "C"
