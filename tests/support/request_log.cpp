/*
 * Points the device log at a temporary file through the environment, and reads the requests back
 * by searching its lines as text.
 */
#include "tests/support/request_log.h"

#include <cstdio>
#include <sstream>

#include "tests/support/sim_profiles.h"
#include "tests/support/test_env.h"

namespace vesk::test {

RequestLog::RequestLog() : path_(TempPath("requests")) {
  // A file left at this path would add its old requests to the counts.
  std::remove(path_.c_str());
  SetEnv("VESK_DEVICE_LOG", path_);
}

RequestLog::~RequestLog() {
  UnsetEnv("VESK_DEVICE_LOG");
  std::remove(path_.c_str());
}

std::vector<std::string> RequestLog::Requests(const char* guid) const {
  static const std::string kRequest = "\"request\":\"";
  std::vector<std::string> out;
  std::istringstream in(ReadFile(path_));
  for (std::string line; std::getline(in, line);) {
    const size_t r = line.find(kRequest);
    if (line.find(guid) == std::string::npos || r == std::string::npos) continue;
    // Takes what lies between the quotes: "request":"0101" gives 0101.
    const size_t from = r + kRequest.size();
    out.push_back(line.substr(from, line.find('"', from) - from));
  }
  return out;
}

size_t RequestLog::Count(const char* guid, uint32_t code) const {
  size_t n = 0;
  // rfind from position 0 matches at the start alone, so the code's bytes further into a request
  // do not count.
  for (const std::string& r : Requests(guid)) n += r.rfind(RequestPrefix(code), 0) == 0;
  return n;
}

}  // namespace vesk::test
