/*
 * The user-mode side of the control device, for the helper and the test programs: the
 * driver's state, waiting for a helper to attach or detach, and stopping it.
 */
#ifndef VESK_TEST_CONTROL_CLIENT_H
#define VESK_TEST_CONTROL_CLIENT_H

#include <windows.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeskTestState {
  uint32_t attached;    /* 1 while a helper serves */
  uint32_t opens;       /* client device opens since the driver started */
  uint32_t openHandles; /* client handles open now */
  uint32_t jobs;        /* requests waiting for the helper or its answer */
} VeskTestState;

/* A synchronous handle of the control device; INVALID_HANDLE_VALUE without the driver. */
HANDLE VeskTestOpenControl(void);
/* FALSE when the driver cannot be asked; *state is untouched then. */
BOOL VeskTestReadState(VeskTestState* state);
/* Waits until the driver reports a helper attached (or, with attached FALSE, none): a killed
 * helper's handle closes a little after its process ends. FALSE after timeoutMs. */
BOOL VeskTestWaitAttached(BOOL attached, DWORD timeoutMs);
/* Asks the serving helper to stop and waits until it has detached; TRUE at once without one. */
BOOL VeskTestStop(DWORD timeoutMs);

#ifdef __cplusplus
}
#endif

#endif /* VESK_TEST_CONTROL_CLIENT_H */
