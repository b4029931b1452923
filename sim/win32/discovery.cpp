// The stand-in's discovery and open: the device's interfaces, their detail records (memory from
// LocalAlloc) and the device path.
#include "sim/win32/stand_in.h"

#include <cstdlib>
#include <cstring>

#include "platform/vesk_driver.h"

namespace vesk::win32 {
namespace {

constexpr DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kAccessBoth = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kDiscoveryFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
// The simulated machine's limit for one record; a larger request fails as out of memory
// instead of depending on the host.
constexpr SIZE_T kLargestAllocation = SIZE_T{64} << 20;
// The device path follows the fixed part of the detail record, its cbSize.
constexpr size_t kDevicePathOffset = sizeof(DWORD);

bool SameGuid(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

const char kDevicePathText[] = "\\\\?\\sim#vesk#0000#{e2d1ff34-3458-49a9-88da-8e6915ce9be5}";
constexpr DWORD kDevicePathLength = sizeof kDevicePathText - 1;

// Compares unit by unit and stops at the first difference, so an unterminated name is
// never read past its first wrong unit.
bool IsDevicePath(const WCHAR* name) {
  for (DWORD i = 0; i < kDevicePathLength; ++i) {
    if (name[i] != static_cast<WCHAR>(kDevicePathText[i])) return false;
  }
  return name[kDevicePathLength] == 0;
}

}  // namespace

const char* SimWin32::DevicePath() {
  return kDevicePathText;
}

HDEVINFO SimWin32::SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR*, HWND, DWORD flags) {
  if (classGuid == nullptr) return FailHandle(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (flags != kDiscoveryFlags) return FailHandle(ERROR_INVALID_FLAGS, INVALID_HANDLE_VALUE);
  try {
    DeviceSet set{};
    if (SameGuid(*classGuid, kVeskInterfaceClassGuid)) {
      set.device = source_ ? source_() : nullptr;
      if (set.device != nullptr) set.device->Discovered();
      if (set.device != nullptr && set.device->Present()) {
        set.withoutDetail = set.device->InterfacesWithoutDetail();
        set.interfaces = set.withoutDetail + 1;
      }
    }
    HANDLE handle = NewHandle();
    sets_[Id(handle)] = std::move(set);
    return handle;
  } catch (...) {
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

BOOL SimWin32::SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA*, const GUID* classGuid,
                                           DWORD index, SP_DEVICE_INTERFACE_DATA* data) {
  const auto it = sets_.find(Id(set));
  if (it == sets_.end()) return Fail(ERROR_INVALID_HANDLE);
  if (classGuid == nullptr || data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (data->cbSize != kDeviceInterfaceDataSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (!SameGuid(*classGuid, kVeskInterfaceClassGuid) || index >= it->second.interfaces) {
    return Fail(ERROR_NO_MORE_ITEMS);
  }
  data->InterfaceClassGuid = kVeskInterfaceClassGuid;
  data->Flags = SPINT_ACTIVE;
  data->Reserved = static_cast<ULONG_PTR>(index) + 1;  // names the interface in its set
  return TRUE;
}

BOOL SimWin32::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                                DWORD detailSize, DWORD* requiredSize,
                                                SP_DEVINFO_DATA*) {
  const auto it = sets_.find(Id(set));
  if (it == sets_.end()) return Fail(ERROR_INVALID_HANDLE);
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (data->cbSize != kDeviceInterfaceDataSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (data->Reserved == 0 || data->Reserved > it->second.interfaces) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (data->Reserved - 1 < it->second.withoutDetail) return Fail(ERROR_NOT_FOUND);

  const DWORD needed =
      static_cast<DWORD>(kDevicePathOffset + (kDevicePathLength + 1) * sizeof(WCHAR));
  if (requiredSize != nullptr) *requiredSize = needed;
  if (detail == nullptr) {
    return Fail(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
  }
  // The record is host memory of detailSize bytes, not wire data: its fields are copied in
  // and out in the host's own representation.
  auto* record = reinterpret_cast<uint8_t*>(detail);
  DWORD recordSize = 0;
  if (detailSize < sizeof recordSize) return Fail(ERROR_INVALID_USER_BUFFER);
  std::memcpy(&recordSize, record, sizeof recordSize);
  if (recordSize != kDeviceInterfaceDetailDataSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (detailSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  for (DWORD i = 0; i <= kDevicePathLength; ++i) {
    const WCHAR unit = static_cast<WCHAR>(kDevicePathText[i]);
    std::memcpy(record + kDevicePathOffset + i * sizeof unit, &unit, sizeof unit);
  }
  discovered_ = it->second.device;
  return TRUE;
}

BOOL SimWin32::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (sets_.erase(Id(set)) == 0) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

HANDLE SimWin32::CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                             SECURITY_ATTRIBUTES*, DWORD creationDisposition,
                             DWORD flagsAndAttributes, HANDLE templateFile) {
  if (fileName == nullptr) return FailHandle(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (!IsDevicePath(fileName) || discovered_ == nullptr) {
    return FailHandle(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  }
  // Only what a device client does: this stand-in has no synchronous handles.
  if (creationDisposition != OPEN_EXISTING || (flagsAndAttributes & FILE_FLAG_OVERLAPPED) == 0 ||
      templateFile != nullptr) {
    return FailHandle(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  if ((desiredAccess & kAccessBoth) != kAccessBoth || discovered_->OpenFails()) {
    return FailHandle(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  // Each firmware client has a handle of its own on the one device.
  for (const auto& entry : files_) {
    if (entry.second.device == discovered_ &&
        ((shareMode & kShareBoth) != kShareBoth ||
         (entry.second.shareMode & kShareBoth) != kShareBoth)) {
      return FailHandle(kErrorSharingViolation, INVALID_HANDLE_VALUE);
    }
  }
  try {
    HANDLE handle = NewHandle();
    File& file = files_[Id(handle)];
    file.device = discovered_;
    file.shareMode = shareMode;
    file.connected = false;
    return handle;
  } catch (...) {
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

HLOCAL SimWin32::LocalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & ~LMEM_ZEROINIT) != LMEM_FIXED) return FailHandle(ERROR_INVALID_PARAMETER, nullptr);
  if (bytes > kLargestAllocation) return FailHandle(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  void* memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (memory == nullptr) return FailHandle(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  try {
    allocations_.insert(memory);
  } catch (...) {
    std::free(memory);
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  return memory;
}

HLOCAL SimWin32::LocalFree(HLOCAL memory) {
  if (memory == nullptr) return nullptr;
  if (allocations_.erase(memory) == 0) return FailHandle(ERROR_INVALID_HANDLE, memory);
  std::free(memory);
  return nullptr;
}

}  // namespace vesk::win32
