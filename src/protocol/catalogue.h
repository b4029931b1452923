// The catalogue: the one place that fixes each command's name string, code, masks, type,
// request length and response capacity. Commands, the registry, the simulator and the tests
// all read it from here.
#pragma once

#include <cstdint>

// One row per command, in registry order:
// X(row, name string, code, version mask, platform mask, type, request length, capacity)
//
// Three names end in a blank and one holds a blank between "SOL" and "IDER": they are the
// firmware tools' names and callers match on them as they stand.
// clang-format off
#define VESK_CATALOGUE(X)                                                                            \
  X(GetLocalSystemAccount, "CFG_GetLocalSystemAccount", 0x04000067, 0xFE000000, 0x0000000C, 0, 52, 84) \
  X(GetCodeVersions, "CFG_GetCodeVersions", 0x0400001A, 0xFFFFFFFF, 0x0000001F, 0, 12, 525)          \
  X(GetInterfaceVersion, "CFG_GetInterfaceVersion", 0x04000000, 0xFFFFFFFF, 0x0000001F, 0, 12, 16)   \
  X(GetOrvState, "STATE_GetORVState", 0x01000001, 0xFFFFFFFF, 0x0000001D, 2, 28, 41)                 \
  X(GetProvisioningMode, "CFG_GetProvisioningMode", 0x04000008, 0x01FFFFFF, 0x00000001, 0, 12, 24)   \
  X(GetTcpipParameters, "CFG_GetTcpipParameters", 0x04000006, 0xFFFFFFFF, 0x0000000D, 0, 12, 298)    \
  X(GetConfigServerInfo, "CFG_GetConfigServerInfo", 0x0400000A, 0xFFFFFFFF, 0x0000000D, 0, 12, 22)   \
  X(GetProvisioningState, "CFG_GetProvisioningState", 0x04000011, 0xFFFFFFFF, 0x00000007, 0, 12, 20) \
  X(GetNetworkState, "CFG_GetNetworkState", 0x04000013, 0x01FFFFFF, 0x00000001, 0, 12, 20)           \
  X(GetSolIderState, "CFG_GetSOL IDERState", 0x04000015, 0xFFFFFFFF, 0x000001C3, 0, 12, 24)          \
  X(GetEndOfPostState, "CFG_GetEndOfPostState", 0x04000020, 0xFFFFFFFF, 0x0000001F, 0, 12, 17)       \
  X(GetAuditRecord, "CFG_GetORVSetupAuditRecord", 0x04000027, 0xFFFFFFDD, 0x00000005, 0, 12, 429)    \
  X(GetProvTlsMode, "CFG_GetProvisioningTLSMode", 0x0400002B, 0xFFFFFFDC, 0x00000005, 0, 12, 20)     \
  X(GetZtcEnabledStatus, "CFG_GetZTCEnabledStatus", 0x04000030, 0xFFFFFFDC, 0x0000000D, 0, 12, 20)   \
  X(GetConfServerFqdn, "CFG_GetConfigurationServerFQDN", 0x04000033, 0xFFFFFC00, 0x0000000D, 0, 12,  \
    274)                                                                                             \
  X(GetPkiFqdnSuffix, "CFG_GetPkiFQDNSuffix", 0x04000036, 0xFFFFFFDC, 0x0000000D, 0, 12, 274)        \
  X(GetPid, "CFG_GetPID ", 0x0400003B, 0xFFFFFFDC, 0x0000000D, 0, 12, 24)                            \
  X(GetRemoteAccessConnectionStatus, "CFG_GetRemoteAccessConnectionStatus ", 0x04000046, 0xFFF00000, \
    0x0000001F, 0, 12, 286)                                                                          \
  X(GetConfigServerData, "CFG_GetConfigServerData ", 0x0400004E, 0xFE000000, 0x0000000C, 0, 12, 322) \
  X(GetVrelAuditRecord, "CFG_GetVRELSetupAuditRecord", 0x04000050, 0xFE000000, 0x00000004, 0, 12,    \
    471)                                                                                             \
  X(EnumerateHashHandles, "CFG_EnumerateHashHandles", 0x0400002C, 0xFFFFFFDC, 0x00000005, 0, 12,     \
    148)                                                                                             \
  X(GetCertificateHashEntry, "CFG_GetCertificateHashEntry", 0x0400002D, 0xFFFFFFDC, 0x00000005, 2,   \
    16, 347)                                                                                         \
  X(CheckNetworkStatus, "RCS_CheckNetworkStatus", 0x09000000, 0xFFF00000, 0x000002A9, 0, 12, 16)     \
  X(GetDataForConnectivityService, "RCS_GetDataForConnectivityService", 0x09000002, 0x01F00000,      \
    0x00000001, 0, 12, 2808)                                                                         \
  X(GetDataForConnectivityServiceV2, "RCS_GetDataForConnectivityServiceV2", 0x0900000D, 0xFE000000,  \
    0x000003FC, 0, 12, 2946)                                                                         \
  X(GetCurrentSelectedServiceProvider, "RCS_GetCurrentSelectedServiceProvider", 0x0900000A,          \
    0xFFF00000, 0x000002A9, 0, 12, 810)                                                              \
  X(StartConfiguration, "CFG_StartConfiguration", 0x04000029, 0xFFFFFFDC, 0x0000000D, 1, 12, 16)     \
  X(Unprovision, "CFG_Unprovision", 0x04000010, 0xFFFFFFDC, 0x0000000D, 3, 16, 16)                   \
  X(PartialUnprovision, "CFG_PartialUnprovision", 0x04000024, 0xFFFFFFDC, 0x0000000D, 1, 12, 16)     \
  X(FwuGetVersion, "FWU_GetVersion", 0x10000000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 4, 52)
// clang-format on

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

// The rows by name, in registry order.
enum class Row : uint32_t {
#define VESK_CATALOGUE_ROW(Name, Text, Code, Version, Platform, Type, Request, Capacity) Name,
  VESK_CATALOGUE(VESK_CATALOGUE_ROW)
#undef VESK_CATALOGUE_ROW
};

constexpr uint32_t kCatalogueSize = static_cast<uint32_t>(Row::FwuGetVersion) + 1;
// The rows before the last speak to the host-interface client, the last to the
// firmware-update client.
constexpr uint32_t kHostInterfaceRows = static_cast<uint32_t>(Row::FwuGetVersion);

extern const CatalogueEntry kCatalogue[kCatalogueSize];

inline const CatalogueEntry& CatalogueRow(Row row) {
  return kCatalogue[static_cast<uint32_t>(row)];
}

// The row with this code; false when no row has it.
bool FindRow(uint32_t code, Row* row);
// The entry with this code, or null.
const CatalogueEntry* FindCatalogueEntry(uint32_t code);

}  // namespace vesk
