"""The firmware's commands as veskctl's catalogue holds them, in its order.

The exports list only the commands the library registered, and a command whose firmware client
is missing is not registered; the report still gives it a section, as veskctl's does, and ``list``
takes the parameter sizes from here. The tests compare this table with veskctl's list.
"""

from typing import NamedTuple, Optional, Tuple


class Entry(NamedTuple):
    name: str  # exact: three names end in a blank
    code: int
    type: int
    parameter_size: int


CATALOGUE: Tuple[Entry, ...] = (
    Entry("CFG_GetLocalSystemAccount", 0x04000067, 0, 0),
    Entry("CFG_GetCodeVersions", 0x0400001A, 0, 0),
    Entry("CFG_GetInterfaceVersion", 0x04000000, 0, 0),
    Entry("STATE_GetORVState", 0x01000001, 2, 16),
    Entry("CFG_GetProvisioningMode", 0x04000008, 0, 0),
    Entry("CFG_GetTcpipParameters", 0x04000006, 0, 0),
    Entry("CFG_GetConfigServerInfo", 0x0400000A, 0, 0),
    Entry("CFG_GetProvisioningState", 0x04000011, 0, 0),
    Entry("CFG_GetNetworkState", 0x04000013, 0, 0),
    Entry("CFG_GetSOL IDERState", 0x04000015, 0, 0),
    Entry("CFG_GetEndOfPostState", 0x04000020, 0, 0),
    Entry("CFG_GetORVSetupAuditRecord", 0x04000027, 0, 0),
    Entry("CFG_GetProvisioningTLSMode", 0x0400002B, 0, 0),
    Entry("CFG_GetZTCEnabledStatus", 0x04000030, 0, 0),
    Entry("CFG_GetConfigurationServerFQDN", 0x04000033, 0, 0),
    Entry("CFG_GetPkiFQDNSuffix", 0x04000036, 0, 0),
    Entry("CFG_GetPID ", 0x0400003B, 0, 0),
    Entry("CFG_GetRemoteAccessConnectionStatus ", 0x04000046, 0, 0),
    Entry("CFG_GetConfigServerData ", 0x0400004E, 0, 0),
    Entry("CFG_GetVRELSetupAuditRecord", 0x04000050, 0, 0),
    Entry("CFG_EnumerateHashHandles", 0x0400002C, 0, 0),
    Entry("CFG_GetCertificateHashEntry", 0x0400002D, 2, 4),
    Entry("RCS_CheckNetworkStatus", 0x09000000, 0, 0),
    Entry("RCS_GetDataForConnectivityService", 0x09000002, 0, 0),
    Entry("RCS_GetDataForConnectivityServiceV2", 0x0900000D, 0, 0),
    Entry("RCS_GetCurrentSelectedServiceProvider", 0x0900000A, 0, 0),
    Entry("CFG_StartConfiguration", 0x04000029, 1, 0),
    Entry("CFG_Unprovision", 0x04000010, 3, 4),
    Entry("CFG_PartialUnprovision", 0x04000024, 1, 0),
    Entry("FWU_GetVersion", 0x10000000, 0, 0),
)


def entry(code: int) -> Optional[Entry]:
    for e in CATALOGUE:
        if e.code == code:
            return e
    return None
