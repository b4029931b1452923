/*
 * VeskCommands: host-side access to the management firmware behind the VESK driver.
 *
 * Call VeskCommandInit first, then any other function as often as needed, and
 * VeskCommandDeInit last. The library is not thread-safe: serialise all calls.
 * Every function returns a 32-bit status (VESK_STATUS_*) unless documented otherwise.
 * Texts are single-byte strings with tab indentation and one line feed per line.
 */
#ifndef VESK_COMMANDS_H
#define VESK_COMMANDS_H

#include <stdint.h>

#if defined(_WIN32)
#define VESK_CALL __cdecl
#if defined(VESK_BUILDING_LIBRARY)
#define VESK_API __declspec(dllexport)
#elif defined(VESK_STATIC)
#define VESK_API
#else
#define VESK_API __declspec(dllimport)
#endif
#else
#define VESK_CALL
#if defined(VESK_BUILDING_LIBRARY)
#define VESK_API __attribute__((visibility("default")))
#else
#define VESK_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version. The build refuses a header whose version is not the project's. */
#define VESKCOMMANDS_VERSION_MAJOR 1
#define VESKCOMMANDS_VERSION_MINOR 0
#define VESKCOMMANDS_VERSION_PATCH 0

/* Status codes. */
#define VESK_STATUS_SUCCESS 0u
#define VESK_STATUS_FAILURE 1u            /* failure without a more specific code */
#define VESK_STATUS_NOTHING 2u            /* nothing to work on (no registry, no transport) */
#define VESK_STATUS_NOT_CONNECTED 16u     /* the firmware client could not be connected */
#define VESK_STATUS_MALFORMED 30u         /* the firmware's response was refused */
#define VESK_STATUS_BAD_ARGUMENT 36u      /* unknown command code or bad argument */
#define VESK_STATUS_NOT_SUPPORTED 2066u   /* not offered by this firmware version */
#define VESK_STATUS_EXCHANGE_FAILED 2068u /* the exchange with the firmware failed */

/* Bits of a command's type field. */
#define VESK_TYPE_CHANGES_CONFIGURATION 1u /* the command changes the firmware configuration */
#define VESK_TYPE_TAKES_PARAMETER 2u       /* the command accepts a parameter (InvokeParam) */

/* Connects both firmware clients and builds the command registry. 0, or 1 when no command
 * could be registered. Calling it again first releases the earlier registry. */
VESK_API uint32_t VESK_CALL VeskCommandInit(void);

/* Releases the registry and the clients. Always 0; harmless when not initialised. */
VESK_API uint32_t VESK_CALL VeskCommandDeInit(void);

/* The number of registered commands: 0, 1, 29 or 30. */
VESK_API uint32_t VESK_CALL VeskCommandGetNumOfSupportedCommands(void);

/* Fills codes[i] and types[i] for the first min(maximum, count) registered commands.
 * Always 0 (36 when an array is null and something would be written). */
VESK_API uint32_t VESK_CALL VeskCommandGetAllCommands(uint32_t* codes, uint32_t* types,
                                                      uint32_t maximum);

/* Copies the command's name into buffer when it fits with its terminator (otherwise the buffer
 * is left as it was and the result is still 0). 36 for an unknown code. */
VESK_API uint32_t VESK_CALL VeskCommandGetCommandName(uint32_t code, char* buffer, uint32_t size);

/* Runs the command and copies its result text into buffer. 1 when the text does not fit
 * (buffer untouched); otherwise the command's status. */
VESK_API uint32_t VESK_CALL VeskCommandInvoke(uint32_t code, char* buffer, uint32_t size);

/* As VeskCommandInvoke, with an input parameter for commands of type bit 1. A null parameter
 * sends the command's default; a wrong parameter size gives 36 and sends nothing. */
VESK_API uint32_t VESK_CALL VeskCommandInvokeParam(uint32_t code, char* buffer, uint32_t size,
                                                   const uint8_t* parameter,
                                                   uint32_t parameterSize);

/* Sends one caller-built message (for the host interface with its 12-byte header) and receives
 * the raw reply, zero-filled up to capacity. 0, 2 (no registry or transport) or 2068. */
VESK_API uint32_t VESK_CALL VeskCommandInvokeBuffer(const uint8_t* request, uint32_t requestLength,
                                                    uint8_t* response, uint32_t capacity,
                                                    uint32_t* received);

/* Zeroes buffer, then copies the command's last accepted raw response into it (at most size
 * bytes). 36 for an unknown code. */
VESK_API uint32_t VESK_CALL VeskCommandGetResponseBuffer(uint32_t code, uint8_t* buffer,
                                                         uint32_t size);

/* Length of the command's last accepted raw response; 0 when none or for an unknown code. */
VESK_API uint32_t VESK_CALL VeskCommandGetResponseBufferSize(uint32_t code);

/* Single-call queries on a private connection; no VeskCommandInit needed. Each fills its
 * buffer (84, 525, 16 and 52 bytes) with the raw response record: 0 on success, 1 when the
 * query failed, 2 when it stored no response; on failure the buffer is all zeros. */
VESK_API uint32_t VESK_CALL GetLocalSystemAccountC(uint8_t* buffer);
VESK_API uint32_t VESK_CALL GetCodeVersionsC(uint8_t* buffer);
VESK_API uint32_t VESK_CALL GetInterfaceVersionC(uint8_t* buffer);
VESK_API uint32_t VESK_CALL FwuGetVersionC(uint8_t* buffer);

#ifdef __cplusplus
}
#endif

#endif /* VESK_COMMANDS_H */
