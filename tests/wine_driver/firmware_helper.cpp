// The firmware behind the VESK test driver: the project's simulated device, run unchanged in
// user mode. It attaches to the driver's control device, takes each job (a driver-version or
// connect request, a written message), asks the device and answers with its outcome.
//
//   vesk_firmware_helper [--late MS] [PROFILE]   serves PROFILE (a file, or builtin:NAME;
//                                                default: VESK_DEVICE_PROFILE) until stopped
//   vesk_firmware_helper --wait [SECONDS]        waits until a helper serves
//   vesk_firmware_helper --stop [SECONDS]        stops the serving helper, waits until it left
//   vesk_firmware_helper --state                 prints the driver's state
//
// --late MS answers every write at once and its reply MS milliseconds later: a late reply.
// VESK_DEVICE_LOG works as with the simulated build. Exit status 0, 1 on a failure, 2 for a
// usage error, 3 when the profile cannot be loaded.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control_client.h"
#include "protocol.h"
#include "sim/device.h"
#include "sim/fault_script/fault_script.h"
#include "sim/profile/load.h"

namespace {

using vesk::sim::Bytes;
using vesk::sim::Exchange;
using vesk::sim::MessageEnd;

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Store32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool ParseNumber(const char* text, uint32_t* value) {
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || parsed > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

class Helper {
 public:
  Helper(HANDLE control, vesk::sim::Device& device, uint32_t lateMs)
      : control_(control), device_(device), lateMs_(lateMs), job_(VESK_TEST_JOB_BUFFER) {}

  // Serves until the driver hands out the quit job; false when the driver fails.
  bool Run() {
    for (;;) {
      DWORD got = 0;
      if (!DeviceIoControl(control_, VESK_TEST_IOCTL_GET_JOB, nullptr, 0, job_.data(),
                           static_cast<DWORD>(job_.size()), &got, nullptr)) {
        std::fprintf(stderr, "vesk_firmware_helper: waiting for a job failed (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return false;
      }
      const uint32_t length = got >= VESK_TEST_JOB_HEADER ? Load32(&job_[VESK_TEST_JOB_LENGTH]) : 0;
      if (got < VESK_TEST_JOB_HEADER || length != got - VESK_TEST_JOB_HEADER) {
        std::fprintf(stderr, "vesk_firmware_helper: malformed job of %lu bytes\n",
                     static_cast<unsigned long>(got));
        return false;
      }
      const uint32_t kind = Load32(&job_[VESK_TEST_JOB_KIND]);
      if (kind == VESK_TEST_JOB_QUIT) return true;
      Serve(kind, Load32(&job_[VESK_TEST_JOB_ID]), &job_[VESK_TEST_JOB_CLIENT],
            &job_[VESK_TEST_JOB_HEADER], length);
    }
  }

 private:
  void Serve(uint32_t kind, uint32_t id, const uint8_t* client, const uint8_t* message,
             uint32_t length) {
    try {
      switch (kind) {
        case VESK_TEST_JOB_VERSION:
          Answer(id, VESK_TEST_PART_WRITE, 0, 0, device_.DriverVersionReply());
          return;
        case VESK_TEST_JOB_CONNECT:
          // A firmware that stopped answering (stop_after_replies) leaves the connect hanging
          // until the client gives up on it.
          if (device_.Stopped()) return;
          Answer(id, VESK_TEST_PART_WRITE, 0, 0, device_.ConnectReply(client));
          return;
        case VESK_TEST_JOB_WRITE:
          ServeWrite(id, device_.Transfer(client, message, length));
          return;
        default:
          std::fprintf(stderr, "vesk_firmware_helper: job %lu of unknown kind %lu\n",
                       static_cast<unsigned long>(id), static_cast<unsigned long>(kind));
          Answer(id, VESK_TEST_PART_WRITE, VESK_TEST_WRITE_ERROR, 0, {});
      }
    } catch (...) {
      // The device ran out of memory: the request fails as a driver's would.
      Answer(id, VESK_TEST_PART_WRITE, VESK_TEST_WRITE_ERROR, 0, {});
    }
  }

  void ServeWrite(uint32_t id, const Exchange& exchange) {
    uint32_t read = VESK_TEST_READ_ERROR;
    switch (exchange.outcome) {
      case MessageEnd::kWriteShort:
        Answer(id, VESK_TEST_PART_WRITE, VESK_TEST_WRITE_SHORT, 0, {});
        return;
      case MessageEnd::kWriteTimeout:
        Answer(id, VESK_TEST_PART_WRITE, VESK_TEST_WRITE_TIMEOUT, 0, {});
        return;
      case MessageEnd::kWriteError:
        Answer(id, VESK_TEST_PART_WRITE, VESK_TEST_WRITE_ERROR, 0, {});
        return;
      case MessageEnd::kReply:
        read = VESK_TEST_READ_REPLY;
        break;
      case MessageEnd::kReadTimeout:
        read = VESK_TEST_READ_TIMEOUT;
        break;
      case MessageEnd::kReadEmpty:
        read = VESK_TEST_READ_EMPTY;
        break;
      case MessageEnd::kReadError:
        break;
    }
    // A reply rule's own delay wins over --late.
    const uint32_t lateMs = exchange.delayMs != 0 ? exchange.delayMs : lateMs_;
    if (lateMs == 0 || read == VESK_TEST_READ_TIMEOUT) {
      Answer(id, VESK_TEST_PART_WRITE | VESK_TEST_PART_READ, VESK_TEST_WRITE_COMPLETE, read,
             exchange.reply);
      return;
    }
    Answer(id, VESK_TEST_PART_WRITE, VESK_TEST_WRITE_COMPLETE, 0, {});
    Sleep(lateMs);
    Answer(id, VESK_TEST_PART_READ, 0, read, exchange.reply);
  }

  void Answer(uint32_t id, uint32_t parts, uint32_t write, uint32_t read, const Bytes& data) {
    // The driver carries no more than one message's worth; a longer reply is cut there.
    const uint32_t length = data.size() > VESK_TEST_MAX_MESSAGE
                                ? VESK_TEST_MAX_MESSAGE
                                : static_cast<uint32_t>(data.size());
    std::vector<uint8_t> answer(VESK_TEST_ANSWER_HEADER + length);
    Store32(&answer[VESK_TEST_ANSWER_ID], id);
    Store32(&answer[VESK_TEST_ANSWER_PARTS], parts);
    Store32(&answer[VESK_TEST_ANSWER_WRITE], write);
    Store32(&answer[VESK_TEST_ANSWER_READ], read);
    Store32(&answer[VESK_TEST_ANSWER_LENGTH], length);
    if (length != 0) std::memcpy(&answer[VESK_TEST_ANSWER_HEADER], data.data(), length);
    DWORD got = 0;
    // A job whose client gave up or closed meanwhile is no longer owed: nothing to report.
    if (!DeviceIoControl(control_, VESK_TEST_IOCTL_PUT_ANSWER, answer.data(),
                         static_cast<DWORD>(answer.size()), nullptr, 0, &got, nullptr) &&
        GetLastError() != ERROR_NOT_FOUND) {
      std::fprintf(stderr, "vesk_firmware_helper: answering job %lu failed (error %lu)\n",
                   static_cast<unsigned long>(id), static_cast<unsigned long>(GetLastError()));
    }
  }

  HANDLE control_;
  vesk::sim::Device& device_;
  uint32_t lateMs_;
  std::vector<uint8_t> job_;
};

// Attaches to the driver, retrying while the previous helper's handle is still open.
HANDLE Attach(uint32_t deviceFlags) {
  const DWORD start = GetTickCount();
  for (;;) {
    HANDLE control = VeskTestOpenControl();
    if (control == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "vesk_firmware_helper: no test driver (error %lu)\n",
                   static_cast<unsigned long>(GetLastError()));
      return INVALID_HANDLE_VALUE;
    }
    uint8_t flags[4];
    Store32(flags, deviceFlags);
    DWORD got = 0;
    if (DeviceIoControl(control, VESK_TEST_IOCTL_ATTACH, flags, sizeof flags, nullptr, 0, &got,
                        nullptr)) {
      return control;
    }
    const DWORD error = GetLastError();
    CloseHandle(control);
    if (error != ERROR_BUSY || GetTickCount() - start >= 30000) {
      std::fprintf(stderr, "vesk_firmware_helper: cannot attach to the driver (error %lu)\n",
                   static_cast<unsigned long>(error));
      return INVALID_HANDLE_VALUE;
    }
    Sleep(50);
  }
}

int Serve(const std::string& source, uint32_t lateMs) {
  std::string error;
  const std::shared_ptr<vesk::sim::Device> device = vesk::sim::LoadProfile(source, &error);
  if (device == nullptr) {
    std::fprintf(stderr, "vesk_firmware_helper: %s\n", error.c_str());
    return 3;
  }
  // The script fails the simulator's own Win32 calls; under the driver the DLL makes Wine's.
  const vesk::win32::Win32FaultScript* faults = device->Win32Faults();
  if (faults != nullptr && !faults->empty()) {
    std::fprintf(stderr,
                 "vesk_firmware_helper: %s: device.win32_faults is not served under the test "
                 "driver: the DLL makes real Win32 calls there\n",
                 source.c_str());
    return 3;
  }
  const uint32_t flags = (device->Present() ? 0 : VESK_TEST_DEVICE_ABSENT) |
                         (device->OpenFails() ? VESK_TEST_DEVICE_OPEN_FAILS : 0);
  HANDLE control = Attach(flags);
  if (control == INVALID_HANDLE_VALUE) return 1;
  std::printf("vesk_firmware_helper: serving %s\n", source.c_str());
  std::fflush(stdout);
  const bool ok = Helper(control, *device, lateMs).Run();
  CloseHandle(control);
  return ok ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: vesk_firmware_helper [--late MS] [PROFILE]\n"
               "       vesk_firmware_helper --wait|--stop [SECONDS]\n"
               "       vesk_firmware_helper --state\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--wait" || first == "--stop") {
    uint32_t seconds = 30;
    if (argc > 3 || (argc == 3 && !ParseNumber(argv[2], &seconds))) return Usage();
    const DWORD timeout = seconds > 86400 ? 86400000u : seconds * 1000u;
    const BOOL ok = first == "--wait" ? VeskTestWaitAttached(TRUE, timeout) : VeskTestStop(timeout);
    if (!ok) std::fprintf(stderr, "vesk_firmware_helper: %s: timed out\n", first.c_str());
    return ok ? 0 : 1;
  }
  if (first == "--state") {
    VeskTestState state;
    if (argc != 2) return Usage();
    if (!VeskTestReadState(&state)) {
      std::fprintf(stderr, "vesk_firmware_helper: no test driver\n");
      return 1;
    }
    std::printf("attached %lu, opens %lu, open handles %lu, jobs %lu\n",
                static_cast<unsigned long>(state.attached), static_cast<unsigned long>(state.opens),
                static_cast<unsigned long>(state.openHandles),
                static_cast<unsigned long>(state.jobs));
    return 0;
  }
  uint32_t lateMs = 0;
  int next = 1;
  if (first == "--late") {
    if (argc < 3 || !ParseNumber(argv[2], &lateMs)) return Usage();
    next = 3;
  }
  std::string source;
  if (next < argc) {
    source = argv[next++];
  } else if (const char* name = std::getenv("VESK_DEVICE_PROFILE")) {
    source = name;
  }
  if (next != argc || source.empty()) return Usage();
  return Serve(source, lateMs);
}
