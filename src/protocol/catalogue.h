// The catalogue: the one place that fixes each command's name string, code, masks, type,
// request length and response capacity. Commands, the registry, the simulator and the tests
// all read it from here.
#pragma once

#include <cstdint>

namespace vesk {

struct CatalogueEntry {
  const char* name;
  uint32_t code;
  uint32_t versionMask;
  uint32_t platformMask;
  uint32_t type;
  uint32_t requestLength;
  uint32_t capacity;
};

// Rows in registry order.
enum class Row : uint32_t {
  GetLocalSystemAccount,
  GetCodeVersions,
  GetInterfaceVersion,
  GetOrvState,
  GetProvisioningMode,
  GetTcpipParameters,
  GetConfigServerInfo,
  GetProvisioningState,
  GetNetworkState,
  GetSolIderState,
  GetEndOfPostState,
  GetAuditRecord,
  GetProvTlsMode,
  GetZtcEnabledStatus,
  GetConfServerFqdn,
  GetPkiFqdnSuffix,
  GetPid,
  GetRemoteAccessConnectionStatus,
  GetConfigServerData,
  GetVrelAuditRecord,
  EnumerateHashHandles,
  GetCertificateHashEntry,
  CheckNetworkStatus,
  GetDataForConnectivityService,
  GetDataForConnectivityServiceV2,
  GetCurrentSelectedServiceProvider,
  StartConfiguration,
  Unprovision,
  PartialUnprovision,
  FwuGetVersion,
};

constexpr uint32_t kCatalogueSize = 30;
// Rows 1 to 29 speak to the host-interface client, the last row to the firmware-update client.
constexpr uint32_t kHostInterfaceRows = 29;

extern const CatalogueEntry kCatalogue[kCatalogueSize];

inline const CatalogueEntry& CatalogueRow(Row row) {
  return kCatalogue[static_cast<uint32_t>(row)];
}

// The row with this code, or null.
const CatalogueEntry* FindCatalogueEntry(uint32_t code);

}  // namespace vesk
