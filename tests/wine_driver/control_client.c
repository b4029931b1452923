/*
 * Each request opens its own control handle and closes it before returning, so no state is kept
 * between calls. Stopping sends the request, then polls the driver's state until no helper is
 * attached.
 */
#include "control_client.h"

#include "protocol.h"

static uint32_t Load32(const BYTE* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

HANDLE VeskTestOpenControl(void) {
  return CreateFileW(VESK_TEST_CONTROL_PATH, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
}

BOOL VeskTestReadState(VeskTestState* state) {
  BYTE record[VESK_TEST_STATE_SIZE];
  DWORD got = 0;
  BOOL ok;
  HANDLE control = VeskTestOpenControl();
  if (control == INVALID_HANDLE_VALUE) return FALSE;
  /* A reply of any other length counts as failure, before the caller's structure is written. */
  ok =
      DeviceIoControl(control, VESK_TEST_IOCTL_STATE, NULL, 0, record, sizeof record, &got, NULL) &&
      got == sizeof record;
  CloseHandle(control);
  if (!ok) return FALSE;
  state->attached = Load32(record + VESK_TEST_STATE_ATTACHED);
  state->opens = Load32(record + VESK_TEST_STATE_OPENS);
  state->openHandles = Load32(record + VESK_TEST_STATE_OPEN_HANDLES);
  state->jobs = Load32(record + VESK_TEST_STATE_JOBS);
  return TRUE;
}

BOOL VeskTestWaitAttached(BOOL attached, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    VeskTestState state;
    /* A failed read counts as not there yet, even when waiting for detachment. */
    if (VeskTestReadState(&state) && (state.attached != 0) == (attached != FALSE)) return TRUE;
    /* Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 0x20 ms.
       With timeout 0 the state is still read once. */
    if (GetTickCount() - start >= timeoutMs) return FALSE;
    Sleep(20);
  }
}

BOOL VeskTestStop(DWORD timeoutMs) {
  DWORD got = 0;
  BOOL ok;
  HANDLE control = VeskTestOpenControl();
  if (control == INVALID_HANDLE_VALUE) return FALSE;
  ok = DeviceIoControl(control, VESK_TEST_IOCTL_STOP, NULL, 0, NULL, 0, &got, NULL);
  CloseHandle(control);
  return ok && VeskTestWaitAttached(FALSE, timeoutMs);
}
