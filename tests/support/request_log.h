// The request log (VESK_DEVICE_LOG) of one test: a file of the test's own while the object
// lives, and the requests the simulated device logged in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::test {

class RequestLog {
 public:
  RequestLog();
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // The requests written to the client with this GUID text, as hex, in order.
  std::vector<std::string> Requests(const char* guid) const;
  // How many of them were host-interface requests for the code.
  size_t Count(const char* guid, uint32_t code) const;

 private:
  std::string path_;
};

}  // namespace vesk::test
