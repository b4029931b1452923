// The stand-in's system texts: what FORMAT_MESSAGE_FROM_SYSTEM gives for its errors.
#include "sim/win32/stand_in.h"

#include <cstring>

namespace vesk::win32 {

// Looks the code up in a fixed table and widens its text into the caller's buffer. The source,
// language and argument parameters are ignored, and so are flag bits other than the two tested
// below. A failure returns 0 with the reason in lastError_ and leaves the buffer unwritten; a
// success leaves lastError_ as it was.
DWORD SimWin32::FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, WCHAR* buffer,
                               DWORD size, va_list*) {
  // The system's wording for the errors that the simulated machine reports.
  static const struct {
    // Codes must stay distinct: the search stops at the first match, so a second entry for a code
    // would never be used.
    DWORD code;
    const char* text;
  } kSystemTexts[] = {
      {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
      {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
      {ERROR_NOT_ENOUGH_MEMORY,
       "Not enough memory resources are available to process this "
       "command.\r\n"},
      {ERROR_INVALID_DATA, "The data is invalid.\r\n"},
      {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
      {kErrorSharingViolation,
       "The process cannot access the file because it is being used by "
       "another process.\r\n"},
      {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
      {ERROR_MORE_DATA, "More data is available.\r\n"},
      {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
      {ERROR_OPERATION_ABORTED,
       "The I/O operation has been aborted because of either a thread "
       "exit or an application request.\r\n"},
      {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state.\r\n"},
      {ERROR_IO_PENDING, "Overlapped I/O operation is in progress.\r\n"},
      {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
      {ERROR_POSSIBLE_DEADLOCK, "A potential deadlock condition has been detected.\r\n"},
      {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected.\r\n"},
      {ERROR_NOT_FOUND, "Element not found.\r\n"},
      {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
      {ERROR_INVALID_USER_BUFFER,
       "The supplied user buffer is not valid for the requested "
       "operation.\r\n"},
  };

  // With the allocate flag, Windows takes the buffer argument as the place to store a pointer, not
  // as room for text, so that mode is refused rather than written through.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0 ||
      buffer == nullptr) {
    lastError_ = ERROR_INVALID_PARAMETER;
    return 0;
  }
  for (const auto& entry : kSystemTexts) {
    if (entry.code != messageId) continue;
    const size_t length = std::strlen(entry.text);
    // size counts WCHARs and must leave room for the terminator. "Access is denied." with its line
    // ending is 19 characters: a size of 20 succeeds and returns 19, a size of 19 fails.
    if (length >= size) {
      lastError_ = ERROR_INSUFFICIENT_BUFFER;
      return 0;
    }
    // Widening character by character is enough because the texts are plain ASCII.
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<WCHAR>(entry.text[i]);
    buffer[length] = 0;
    return static_cast<DWORD>(length);
  }
  lastError_ = ERROR_MR_MID_NOT_FOUND;
  return 0;
}

}  // namespace vesk::win32
