#include "protocol/catalogue.h"

namespace vesk {

// Three names end in a blank and one holds a blank between "SOL" and "IDER": they are the
// firmware tools' names and callers match on them as they stand.
const CatalogueEntry kCatalogue[kCatalogueSize] = {
    {"CFG_GetLocalSystemAccount", 0x04000067, 0xFE000000, 0x0000000C, 0, 52, 84},
    {"CFG_GetCodeVersions", 0x0400001A, 0xFFFFFFFF, 0x0000001F, 0, 12, 525},
    {"CFG_GetInterfaceVersion", 0x04000000, 0xFFFFFFFF, 0x0000001F, 0, 12, 16},
    {"STATE_GetORVState", 0x01000001, 0xFFFFFFFF, 0x0000001D, 2, 28, 41},
    {"CFG_GetProvisioningMode", 0x04000008, 0x01FFFFFF, 0x00000001, 0, 12, 24},
    {"CFG_GetTcpipParameters", 0x04000006, 0xFFFFFFFF, 0x0000000D, 0, 12, 298},
    {"CFG_GetConfigServerInfo", 0x0400000A, 0xFFFFFFFF, 0x0000000D, 0, 12, 22},
    {"CFG_GetProvisioningState", 0x04000011, 0xFFFFFFFF, 0x00000007, 0, 12, 20},
    {"CFG_GetNetworkState", 0x04000013, 0x01FFFFFF, 0x00000001, 0, 12, 20},
    {"CFG_GetSOL IDERState", 0x04000015, 0xFFFFFFFF, 0x000001C3, 0, 12, 24},
    {"CFG_GetEndOfPostState", 0x04000020, 0xFFFFFFFF, 0x0000001F, 0, 12, 17},
    {"CFG_GetORVSetupAuditRecord", 0x04000027, 0xFFFFFFDD, 0x00000005, 0, 12, 429},
    {"CFG_GetProvisioningTLSMode", 0x0400002B, 0xFFFFFFDC, 0x00000005, 0, 12, 20},
    {"CFG_GetZTCEnabledStatus", 0x04000030, 0xFFFFFFDC, 0x0000000D, 0, 12, 20},
    {"CFG_GetConfigurationServerFQDN", 0x04000033, 0xFFFFFC00, 0x0000000D, 0, 12, 274},
    {"CFG_GetPkiFQDNSuffix", 0x04000036, 0xFFFFFFDC, 0x0000000D, 0, 12, 274},
    {"CFG_GetPID ", 0x0400003B, 0xFFFFFFDC, 0x0000000D, 0, 12, 24},
    {"CFG_GetRemoteAccessConnectionStatus ", 0x04000046, 0xFFF00000, 0x0000001F, 0, 12, 286},
    {"CFG_GetConfigServerData ", 0x0400004E, 0xFE000000, 0x0000000C, 0, 12, 322},
    {"CFG_GetVRELSetupAuditRecord", 0x04000050, 0xFE000000, 0x00000004, 0, 12, 471},
    {"CFG_EnumerateHashHandles", 0x0400002C, 0xFFFFFFDC, 0x00000005, 0, 12, 148},
    {"CFG_GetCertificateHashEntry", 0x0400002D, 0xFFFFFFDC, 0x00000005, 2, 16, 347},
    {"RCS_CheckNetworkStatus", 0x09000000, 0xFFF00000, 0x000002A9, 0, 12, 16},
    {"RCS_GetDataForConnectivityService", 0x09000002, 0x01F00000, 0x00000001, 0, 12, 2808},
    {"RCS_GetDataForConnectivityServiceV2", 0x0900000D, 0xFE000000, 0x000003FC, 0, 12, 2946},
    {"RCS_GetCurrentSelectedServiceProvider", 0x0900000A, 0xFFF00000, 0x000002A9, 0, 12, 810},
    {"CFG_StartConfiguration", 0x04000029, 0xFFFFFFDC, 0x0000000D, 1, 12, 16},
    {"CFG_Unprovision", 0x04000010, 0xFFFFFFDC, 0x0000000D, 3, 16, 16},
    {"CFG_PartialUnprovision", 0x04000024, 0xFFFFFFDC, 0x0000000D, 1, 12, 16},
    {"FWU_GetVersion", 0x10000000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 4, 52},
};

const CatalogueEntry* FindCatalogueEntry(uint32_t code) {
  for (const CatalogueEntry& e : kCatalogue) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

}  // namespace vesk
