/*
 * Installs the VESK test driver on this (Wine) machine:
 *
 *   vesk_driver_install [path of vesk_test_driver.sys]
 *
 * Copies the driver into the system's drivers folder, creates the root device with its VESK
 * interface registration (marked linked, as a started driver's interface is), creates the
 * kernel service and starts it, then checks that the library's discovery finds the interface
 * and that both devices open. Running it again on an installed machine is harmless. The
 * image defaults to vesk_test_driver.sys beside this program. Exit status 0 on success; each
 * failure prints one line.
 */
#include <windows.h>

#include <setupapi.h>
#include <stdio.h>
#include <wchar.h>

#include "protocol.h"

/* {E2D1FF34-3458-49A9-88DA-8E6915CE9BE5} */
static const GUID kVeskInterface = {
    0xE2D1FF34, 0x3458, 0x49A9, {0x88, 0xDA, 0x8E, 0x69, 0x15, 0xCE, 0x9B, 0xE5}};
/* The "System" setup class: the root device is a plain system device. */
static const GUID kSystemClass = {
    0x4D36E97D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

static int Fail(const char* what, DWORD error) {
  printf("vesk_driver_install: %s failed (error %lu)\n", what, (unsigned long)error);
  return 1;
}

/* The image beside this program unless a path is given. */
static int DriverSource(int argc, wchar_t** argv, wchar_t* path, DWORD size) {
  wchar_t* slash;
  DWORD length;
  if (argc > 1) {
    if (wcslen(argv[1]) >= size) return 0;
    wcscpy(path, argv[1]);
    return 1;
  }
  length = GetModuleFileNameW(NULL, path, size);
  if (length == 0 || length >= size) return 0;
  slash = wcsrchr(path, L'\\');
  if (slash == NULL || (size_t)(slash + 1 - path) + wcslen(VESK_TEST_DRIVER_FILE) >= size) return 0;
  wcscpy(slash + 1, VESK_TEST_DRIVER_FILE);
  return 1;
}

/* SetupAPI lists an interface as present only with Control\Linked = 1 under its reference
 * key, which a started driver's registration would set. The key is named after the path. */
static int MarkLinked(const wchar_t* path) {
  wchar_t name[512];
  HKEY classKey;
  HKEY control;
  DWORD linked = 1;
  LONG result;
  if (wcsncmp(path, L"\\\\?\\", 4) != 0 || wcslen(path) + 16 >= sizeof name / sizeof name[0]) {
    return Fail("reading the interface path", ERROR_BAD_PATHNAME);
  }
  swprintf(name, sizeof name / sizeof name[0], L"##?#%ls\\#\\Control", path + 4);
  classKey =
      SetupDiOpenClassRegKeyExW(&kVeskInterface, KEY_ALL_ACCESS, DIOCR_INTERFACE, NULL, NULL);
  if (classKey == INVALID_HANDLE_VALUE) {
    return Fail("opening the interface class key", GetLastError());
  }
  result = RegCreateKeyExW(classKey, name, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &control, NULL);
  RegCloseKey(classKey);
  if (result != ERROR_SUCCESS) return Fail("creating the interface's Control key", (DWORD)result);
  result = RegSetValueExW(control, L"Linked", 0, REG_DWORD, (const BYTE*)&linked, sizeof linked);
  RegCloseKey(control);
  return result == ERROR_SUCCESS ? 0 : Fail("setting Control\\Linked", (DWORD)result);
}

/* The root device and its VESK interface; *path gets the interface path SetupAPI reports. */
static int RegisterDevice(wchar_t* path, DWORD size) {
  HDEVINFO set;
  SP_DEVINFO_DATA device;
  SP_DEVICE_INTERFACE_DATA data;
  union {
    SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
    BYTE bytes[1024];
  } record;
  int failed = 0;
  set = SetupDiCreateDeviceInfoList(&kSystemClass, NULL);
  if (set == INVALID_HANDLE_VALUE) return Fail("SetupDiCreateDeviceInfoList", GetLastError());
  device.cbSize = sizeof device;
  if (SetupDiCreateDeviceInfoW(set, VESK_TEST_DEVICE_INSTANCE, &kSystemClass, NULL, NULL, 0,
                               &device)) {
    if (!SetupDiRegisterDeviceInfo(set, &device, 0, NULL, NULL, NULL)) {
      failed = Fail("SetupDiRegisterDeviceInfo", GetLastError());
    }
  } else if (GetLastError() != ERROR_DEVINST_ALREADY_EXISTS ||
             !SetupDiOpenDeviceInfoW(set, VESK_TEST_DEVICE_INSTANCE, NULL, 0, &device)) {
    failed = Fail("creating the root device", GetLastError());
  }
  data.cbSize = sizeof data;
  if (!failed && !SetupDiCreateDeviceInterfaceW(set, &device, &kVeskInterface, NULL, 0, &data)) {
    failed = Fail("SetupDiCreateDeviceInterface", GetLastError());
  }
  record.detail.cbSize = sizeof record.detail;
  if (!failed &&
      !SetupDiGetDeviceInterfaceDetailW(set, &data, &record.detail, sizeof record, NULL, NULL)) {
    failed = Fail("SetupDiGetDeviceInterfaceDetail", GetLastError());
  }
  SetupDiDestroyDeviceInfoList(set);
  if (failed) return failed;
  if (wcslen(record.detail.DevicePath) >= size) {
    return Fail("reading the interface path", ERROR_BAD_PATHNAME);
  }
  wcscpy(path, record.detail.DevicePath);
  /* The driver's symbolic link carries this name; object names compare without case. */
  if (wcsncmp(path, L"\\\\?\\", 4) != 0 || _wcsicmp(path + 4, VESK_TEST_INTERFACE_LINK) != 0) {
    printf("vesk_driver_install: SetupAPI reports %ls, the driver links %ls\n", path,
           VESK_TEST_INTERFACE_LINK);
    return 1;
  }
  return MarkLinked(path);
}

static int StartDriver(const wchar_t* image) {
  SC_HANDLE manager;
  SC_HANDLE service;
  SERVICE_STATUS status;
  DWORD waited = 0;
  int failed = 0;
  manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  if (manager == NULL) return Fail("OpenSCManager", GetLastError());
  service = CreateServiceW(manager, VESK_TEST_SERVICE, L"VESK test driver", SERVICE_ALL_ACCESS,
                           SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, image,
                           NULL, NULL, NULL, NULL, NULL);
  if (service == NULL && GetLastError() == ERROR_SERVICE_EXISTS) {
    service = OpenServiceW(manager, VESK_TEST_SERVICE, SERVICE_ALL_ACCESS);
  }
  if (service == NULL) {
    failed = Fail("creating the service", GetLastError());
  } else {
    if (!StartServiceW(service, 0, NULL) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
      failed = Fail("StartService", GetLastError());
    }
    /* Start returns once the driver's entry ran; the state follows. */
    while (!failed) {
      if (!QueryServiceStatus(service, &status)) {
        failed = Fail("QueryServiceStatus", GetLastError());
      } else if (status.dwCurrentState == SERVICE_RUNNING) {
        break;
      } else if (waited >= 30000) {
        failed = Fail("waiting for the service to run", status.dwCurrentState);
      } else {
        Sleep(100);
        waited += 100;
      }
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return failed;
}

/* Discovery as the library does it, and both devices opened. */
static int CheckDevices(void) {
  HDEVINFO set;
  SP_DEVICE_INTERFACE_DATA data;
  union {
    SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
    BYTE bytes[1024];
  } record;
  HANDLE file;
  BYTE state[VESK_TEST_STATE_SIZE];
  DWORD got = 0;
  BOOL ok;
  set = SetupDiGetClassDevsW(&kVeskInterface, NULL, NULL, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return Fail("SetupDiGetClassDevs", GetLastError());
  data.cbSize = sizeof data;
  record.detail.cbSize = sizeof record.detail;
  ok = SetupDiEnumDeviceInterfaces(set, NULL, &kVeskInterface, 0, &data) &&
       SetupDiGetDeviceInterfaceDetailW(set, &data, &record.detail, sizeof record, NULL, NULL);
  SetupDiDestroyDeviceInfoList(set);
  if (!ok) return Fail("finding the present VESK interface", GetLastError());
  file = CreateFileW(record.detail.DevicePath, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                     NULL);
  if (file == INVALID_HANDLE_VALUE) return Fail("opening the VESK interface", GetLastError());
  CloseHandle(file);
  file = CreateFileW(VESK_TEST_CONTROL_PATH, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                     0, NULL);
  if (file == INVALID_HANDLE_VALUE) return Fail("opening the control device", GetLastError());
  ok = DeviceIoControl(file, VESK_TEST_IOCTL_STATE, NULL, 0, state, sizeof state, &got, NULL);
  CloseHandle(file);
  if (!ok || got != sizeof state) return Fail("the control device's state request", GetLastError());
  printf("vesk_driver_install: %ls is served by the %ls service\n", record.detail.DevicePath,
         VESK_TEST_SERVICE);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  wchar_t source[MAX_PATH];
  wchar_t image[MAX_PATH];
  wchar_t path[512];
  const UINT length = GetSystemDirectoryW(image, MAX_PATH);
  if (!DriverSource(argc, argv, source, MAX_PATH)) {
    return Fail("naming the driver image", ERROR_BAD_PATHNAME);
  }
  if (length == 0 || length + 10 + wcslen(VESK_TEST_DRIVER_FILE) >= MAX_PATH) {
    return Fail("GetSystemDirectory", GetLastError());
  }
  wcscat(image, L"\\drivers\\");
  wcscat(image, VESK_TEST_DRIVER_FILE);
  if (!CopyFileW(source, image, FALSE)) return Fail("copying the driver image", GetLastError());
  if (RegisterDevice(path, sizeof path / sizeof path[0]) != 0) return 1;
  if (StartDriver(image) != 0) return 1;
  return CheckDevices();
}
