#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "startup/create_client.h"
#include "tests/support/machine.h"
#include "transport/client.h"
#include "transport/overlapped_operation.h"
#include "transport/vesk_win.h"

namespace vesk {
namespace {

using test::FailingWin32;
using test::FakeDevice;
using win32::Call;
using Mode = FailingWin32::Mode;
using sim::MessageEnd;

constexpr uint32_t kTimeout = 2000;  // what the command framework passes to both

// The device client over the stand-in, which serves a fake device through the process
// device, with a fault-injecting seam in front. A table of cases gives each case a machine
// of its own.
class VeskWinTest : public ::testing::Test {
 protected:
  // The argument is the number of device handles that may be open at this point: 1 while a
  // transport is connected, 0 after it has closed.
  void ExpectSettled(size_t openDevices) { machine_.ExpectSettled(openDevices); }

  // Has to stay the first member: the references below bind to its parts, and members are
  // initialized in the order of their declaration.
  test::Machine machine_;
  std::shared_ptr<FakeDevice>& device = machine_.device;
  win32::SimWin32& standIn = machine_.standIn;
  // The seam records the calls that Trace returns and injects the faults that FailAt arms.
  FailingWin32& api = machine_.seam;
};

// The fake must record exactly these 8 bytes, and a complete write returns 8.
const std::vector<uint8_t> kRequest = {0x1A, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};

struct InitCase {
  const char* name;
  std::function<void(FakeDevice&, FailingWin32&)> setup;
  bool result;
  bool open;            // IsInitialized
  uint32_t bufferSize;  // GetBufferSize
  const char* output;   // verbose mode
  const ClientGuid* guid = &kXoltClientGuid;
};

// The fake's default driver version. The line is printed after the version has been read and
// before the connect, which is why the failed connects below still show it.
const char kConnected[] = "Connected to VESK driver, version:1.2.3.4\n";

const InitCase kInitCases[] = {
    {"connects", [](FakeDevice&, FailingWin32&) {}, true, true, 4096, kConnected},
    {"fourth version number is 16 bits",
     [](FakeDevice& d, FailingWin32&) {
       d.driverVersion = {6, 0, 14, 0x34, 0x12};
     },
     true, true, 4096, "Connected to VESK driver, version:6.0.14.4660\n"},
    {"no interface", [](FakeDevice& d, FailingWin32&) { d.present = false; }, false, false, 0,
     "VESK Error: Cannot find VESK device.\n"},
    {"first interface without detail, second used",
     [](FakeDevice& d, FailingWin32&) { d.interfacesWithoutDetail = 1; }, true, true, 4096,
     "VESK Error: Get interface detail (1168): Element not found.\r\n\n"
     "Connected to VESK driver, version:1.2.3.4\n"},
    {"device set unavailable",
     [](FakeDevice&, FailingWin32& f) { f.FailAt(Call::kSetupDiGetClassDevsW, 1, Mode::kOnce, 5); },
     false, false, 0, "VESK Error: SetupDiGetClassDevs  (5): Access is denied.\r\n\n"},
    {"detail record allocation fails",
     [](FakeDevice&, FailingWin32& f) { f.FailAt(Call::kLocalAlloc, 1, Mode::kOnce); }, false,
     false, 0, "VESK Error: Memory Allocation Error\nVESK Error: Cannot find VESK device.\n"},
    {"first interface's record cannot be allocated, second used",
     [](FakeDevice& d, FailingWin32& f) {
       d.interfacesWithoutDetail = 1;
       f.FailAt(Call::kSetupDiGetDeviceInterfaceDetailW, 1, Mode::kOnce, 122);
       f.FailAt(Call::kLocalAlloc, 1, Mode::kOnce);
     },
     true, true, 4096,
     "VESK Error: Memory Allocation Error\nConnected to VESK driver, version:1.2.3.4\n"},
    {"detail record cannot be fetched",
     [](FakeDevice&, FailingWin32& f) {
       f.FailAt(Call::kSetupDiGetDeviceInterfaceDetailW, 2, Mode::kOnce, 31);
     },
     false, false, 0,
     "VESK Error: Get interface detail (31): A device attached to the system is not "
     "functioning.\r\n\nVESK Error: Cannot find VESK device.\n"},
    {"open fails", [](FakeDevice& d, FailingWin32&) { d.openFails = true; }, false, false, 0,
     "VESK Error: Cannot establish a handle to the VESK driver. (5): Access is denied.\r\n\n"},
    {"driver version of 4 bytes",
     [](FakeDevice& d, FailingWin32&) {
       d.driverVersion = {1, 2, 3, 4};
     },
     false, false, 0, "VESK Error: Failed to get VESK driver version.\n"},
    {"driver version of 6 bytes",
     [](FakeDevice& d, FailingWin32&) { d.driverVersion = {1, 2, 3, 4, 0, 9}; }, false, false, 0,
     "VESK Error: I/O control command (234): More data is available.\r\n\n"
     "VESK Error: Failed to get VESK driver version.\n"},
    {"driver version request cannot start",
     [](FakeDevice&, FailingWin32& f) { f.FailAt(Call::kDeviceIoControl, 1, Mode::kOnce, 31); },
     false, false, 0,
     "VESK Error: I/O control command (31): A device attached to the system is not "
     "functioning.\r\n\nVESK Error: Failed to get VESK driver version.\n"},
    {"no event for the control request",
     [](FakeDevice&, FailingWin32& f) { f.FailAt(Call::kCreateEventW, 1, Mode::kOnce, 8); }, false,
     false, 0,
     "VESK Error: I/O control command (8): Not enough memory resources are available to "
     "process this command.\r\n\nVESK Error: Failed to get VESK driver version.\n"},
    {"connect of 4 bytes closes the device again",
     [](FakeDevice& d, FailingWin32&) {
       d.connectReplies[FakeDevice::Key(kXoltClientGuid)] = {0x00, 0x10, 0x00, 0x00};
     },
     false, false, 0,
     "Connected to VESK driver, version:1.2.3.4\n"
     "VESK Error: Failed to connect to VESK XOLT client.\n"},
    {"client the device lacks, named XOLT all the same",
     [](FakeDevice& d, FailingWin32&) { d.connectReplies.clear(); }, false, false, 0,
     "Connected to VESK driver, version:1.2.3.4\n"
     "VESK Error: Failed to connect to VESK XOLT client.\n",
     &kFirmwareUpdateClientGuid},
    {"connect of 5 bytes, fifth ignored",
     [](FakeDevice& d, FailingWin32&) {
       d.connectReplies[FakeDevice::Key(kXoltClientGuid)] = {0x34, 0x12, 0x00, 0x00, 0xFF};
     },
     true, true, 0x1234, kConnected},
    {"firmware-update client", [](FakeDevice&, FailingWin32&) {}, true, true, 512, kConnected,
     &kFirmwareUpdateClientGuid},
};

TEST_F(VeskWinTest, InitFollowsEveryBranchOfDiscoveryOpenAndConnect) {
  for (const InitCase& c : kInitCases) {
    for (const bool verbose : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (verbose ? ", verbose" : ", quiet"));
      test::Machine machine;
      c.setup(*machine.device, machine.seam);
      {
        VESKWin transport(*c.guid, verbose);
        testing::internal::CaptureStdout();
        const bool result = transport.Init();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), verbose ? c.output : "");
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(transport.IsInitialized(), c.open);
        EXPECT_EQ(transport.GetBufferSize(), c.bufferSize);
        machine.ExpectSettled(c.open ? 1u : 0u);
        EXPECT_EQ(machine.device->requests.size(), 0u);
      }
      EXPECT_EQ(machine.standIn.OpenHandles(), 0u) << "the destructor closes the device";
    }
  }
}

TEST_F(VeskWinTest, InitMakesTheCallsOfItsAlgorithmInOrder) {
  VESKWin transport(kXoltClientGuid, false);
  ASSERT_TRUE(transport.Init());
  EXPECT_EQ(api.Trace(),
            "SetupDiGetClassDevsW SetupDiEnumDeviceInterfaces(0) "
            "SetupDiGetDeviceInterfaceDetailW(size) LocalAlloc "
            "SetupDiGetDeviceInterfaceDetailW(record) SetupDiDestroyDeviceInfoList CreateFileW "
            "LocalFree "
            "CreateEventW DeviceIoControl(8000E000) WaitForSingleObject(5000) "
            "GetOverlappedResult(FALSE) CloseHandle(event) "
            "CreateEventW DeviceIoControl(8000E004) WaitForSingleObject(5000) "
            "GetOverlappedResult(FALSE) CloseHandle(event)");

  // On a live transport Init closes the device before it looks for it again.
  api.ClearTrace();
  ASSERT_TRUE(transport.Init());
  EXPECT_EQ(api.Trace().rfind("CloseHandle(device) SetupDiGetClassDevsW ", 0), 0u) << api.Trace();
  EXPECT_TRUE(transport.IsInitialized());
  EXPECT_EQ(transport.GetBufferSize(), 4096u);
  ExpectSettled(1);

  // A failed connect closes the device, so that the next Init starts from nothing.
  device->connectReplies.clear();
  EXPECT_FALSE(transport.Init());
  EXPECT_FALSE(transport.IsInitialized());
  ExpectSettled(0);
  device->connectReplies = FakeDevice().connectReplies;
  api.ClearTrace();
  EXPECT_TRUE(transport.Init());
  EXPECT_EQ(api.Trace().rfind("SetupDiGetClassDevsW ", 0), 0u) << api.Trace();
  ExpectSettled(1);
}

// One write and, if that succeeds, one read, with the state expected afterwards. The same row has
// to hold for pending and for immediate completion.
struct ExchangeCase {
  const char* name;
  sim::Exchange exchange;
  // Armed after Init, so call 1 belongs to the write and call 2 to the read. Null means that no
  // system call is made to fail.
  std::function<void(FailingWin32&)> fault;
  // 8 is the whole request and 7 a short write; 0 stands for a time-out and -1 for an error.
  int32_t sent;
  int32_t received;  // kNotRead: the exchange stops after the write
  // A result of 0, from a time-out or an empty read, closes the device. An error of -1 or a short
  // write leaves it open.
  bool open;
  const char* output;  // verbose mode
  // Operations that were still running when the cancellation came. A read that completes just as
  // its wait runs out counts 0, although the client treats it as timed out.
  uint32_t cancelled;
};

// Lies outside what a read returns here, which is -1, 0 or a length, so a skipped read cannot be
// mistaken for a result.
constexpr int32_t kNotRead = -2;
const std::vector<uint8_t> kReply = {0x1A, 0x00, 0x80, 0x04, 0x04, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

const ExchangeCase kExchangeCases[] = {
    {"pending, then completed", FakeDevice::Reply(kReply), nullptr, 8, 12, true, "", 0},
    {"write cannot start", FakeDevice::Ends(MessageEnd::kWriteError), nullptr, -1, kNotRead, false,
     "VESK Error: WriteFile  (31): A device attached to the system is not "
     "functioning.\r\n\n",
     0},
    {"short write", FakeDevice::Ends(MessageEnd::kWriteShort), nullptr, 7, kNotRead, false, "", 0},
    {"write times out", FakeDevice::Ends(MessageEnd::kWriteTimeout), nullptr, 0, kNotRead, false,
     "VESK Error: WriteFile timed out\n", 1},
    {"write result cannot be fetched", FakeDevice::Reply(kReply),
     [](FailingWin32& f) { f.FailAt(Call::kGetOverlappedResult, 1, Mode::kOnce, 31); }, -1,
     kNotRead, false,
     "VESK Error: WriteFile  (31): A device attached to the system is not "
     "functioning.\r\n\n",
     0},
    {"write wait fails while the write runs", FakeDevice::Ends(MessageEnd::kWriteTimeout),
     [](FailingWin32& f) { f.FailAt(Call::kWaitForSingleObject, 1, Mode::kOnce, 6); }, -1, kNotRead,
     false, "VESK Error: WriteFile  (996): Overlapped I/O event is not in a signaled state.\r\n\n",
     1},
    {"read times out", FakeDevice::Ends(MessageEnd::kReadTimeout), nullptr, 8, 0, false, "", 1},
    {"read completes empty", FakeDevice::Ends(MessageEnd::kReadEmpty), nullptr, 8, 0, false, "", 0},
    {"read cannot start", FakeDevice::Ends(MessageEnd::kReadError), nullptr, 8, -1, false,
     "VESK Error: ReadFile (31): A device attached to the system is not functioning.\r\n\n", 0},
    {"read result cannot be fetched", FakeDevice::Reply(kReply),
     [](FailingWin32& f) { f.FailAt(Call::kGetOverlappedResult, 2, Mode::kOnce, 31); }, 8, -1,
     false, "VESK Error: ReadFile (31): A device attached to the system is not functioning.\r\n\n",
     0},
    {"reply longer than the buffer", FakeDevice::Reply(std::vector<uint8_t>(4097, 0xAB)), nullptr,
     8, -1, false, "VESK Error: ReadFile (234): More data is available.\r\n\n", 0},
    {"read wait runs out just as the reply lands", FakeDevice::Reply(kReply),
     [](FailingWin32& f) { f.TimeOutWaitAt(2); }, 8, 0, false, "", 0},
    {"no event for the read", FakeDevice::Reply(kReply),
     [](FailingWin32& f) { f.FailAt(Call::kCreateEventW, 2, Mode::kOnce, 8); }, 8, -1, false,
     "VESK Error: ReadFile (8): Not enough memory resources are available to process this "
     "command.\r\n\n",
     0},
};

TEST_F(VeskWinTest, ExchangesFollowEveryBranchOfReadAndWrite) {
  for (const auto completion :
       {win32::SimWin32::Completion::kPending, win32::SimWin32::Completion::kImmediate}) {
    for (const ExchangeCase& c : kExchangeCases) {
      for (const bool verbose : {true, false}) {
        SCOPED_TRACE(
            std::string(c.name) + (verbose ? ", verbose" : ", quiet") +
            (completion == win32::SimWin32::Completion::kPending ? ", pending" : ", immediate"));
        test::Machine machine;
        machine.device->exchanges = {c.exchange};
        machine.standIn.SetCompletion(completion);
        VESKWin transport(kXoltClientGuid, verbose);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(transport.Init());
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        if (c.fault) c.fault(machine.seam);

        EXPECT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), c.sent);
        std::vector<uint8_t> buffer(4096, 0xEE);
        int32_t received = kNotRead;
        if (c.received != kNotRead) {
          received = transport.ReceiveMessage(buffer.data(), 4096, kTimeout);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), verbose ? c.output : "");
        EXPECT_EQ(received, c.received);
        if (received > 0) {
          EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + received), kReply);
        }
        EXPECT_EQ(transport.IsInitialized(), c.open);
        EXPECT_EQ(transport.GetBufferSize(), c.open ? 4096u : 0u);
        ASSERT_EQ(machine.device->requests.size(), 1u);
        EXPECT_EQ(machine.device->requests[0].bytes, kRequest);
        EXPECT_EQ(machine.device->requests[0].client, FakeDevice::Key(kXoltClientGuid));
        EXPECT_EQ(machine.standIn.CancelledOperations(), c.cancelled);
        machine.ExpectSettled(c.open ? 1u : 0u);
      }
    }
  }
}

TEST_F(VeskWinTest, AReplyThatDoesNotFitIsReadWholeAndDropped) {
  device->exchanges = {FakeDevice::Reply(kReply), FakeDevice::Reply(kReply)};
  VESKWin transport(kXoltClientGuid, false);
  ASSERT_TRUE(transport.Init());
  std::vector<uint8_t> buffer(16, 0xEE);
  ASSERT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), 8);
  EXPECT_EQ(transport.ReceiveMessage(buffer.data(), 11, kTimeout), 12);
  EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xEE));
  // The connection stays in step: the next request gets its own reply.
  EXPECT_TRUE(transport.IsInitialized());
  ASSERT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), 8);
  EXPECT_EQ(transport.ReceiveMessage(buffer.data(), 12, kTimeout), 12);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 12), kReply);
  EXPECT_EQ(buffer[12], 0xEE);
  ExpectSettled(1);
}

TEST_F(VeskWinTest, AMessageAboveTheClientsLimitIsRefusedBeforeTheDriverSeesIt) {
  device->exchanges = {FakeDevice::Reply(kReply)};
  VESKWin transport(kXoltClientGuid, true);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(transport.Init());
  testing::internal::GetCapturedStdout();
  std::vector<uint8_t> message(4097, 0);
  std::copy(kRequest.begin(), kRequest.end(), message.begin());
  api.ClearTrace();
  testing::internal::CaptureStdout();
  EXPECT_EQ(transport.SendMessage(message.data(), 4097, kTimeout), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VESK Error: WriteFile  (87): The parameter is incorrect.\r\n\n");
  EXPECT_EQ(api.Trace(), "FormatMessageW") << "no call but the verbose report's text";
  EXPECT_TRUE(device->requests.empty());
  EXPECT_TRUE(transport.IsInitialized());
  // The connection is as it was: the limit itself goes out, and is answered.
  ASSERT_EQ(transport.SendMessage(message.data(), 4096, kTimeout), 4096);
  std::vector<uint8_t> buffer(4096);
  EXPECT_EQ(transport.ReceiveMessage(buffer.data(), 4096, kTimeout), 12);
  ExpectSettled(1);
}

TEST_F(VeskWinTest, ATimedOutOperationIsCancelledAndCollectedBeforeItsRecordGoes) {
  VESKWin transport(kXoltClientGuid, false);
  device->exchanges = {FakeDevice::Ends(MessageEnd::kReadTimeout),
                       FakeDevice::Ends(MessageEnd::kWriteTimeout)};
  ASSERT_TRUE(transport.Init());
  ASSERT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), 8);

  api.ClearTrace();
  std::vector<uint8_t> buffer(4096, 0xEE);
  EXPECT_EQ(transport.ReceiveMessage(buffer.data(), 4096, kTimeout), 0);
  // The wait counts tens of milliseconds; the cancellation ends the read at once here, so
  // the event closes, and only then does the device close.
  EXPECT_EQ(api.Trace(),
            "CreateEventW ReadFile WaitForSingleObject(20000) CancelIoEx CloseHandle(event) "
            "CloseHandle(device)");
  EXPECT_EQ(buffer, std::vector<uint8_t>(4096, 0xEE));

  ASSERT_TRUE(transport.Init());
  api.ClearTrace();
  EXPECT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), 0);
  EXPECT_EQ(api.Trace(),
            "CreateEventW WriteFile WaitForSingleObject(2000) CancelIoEx CloseHandle(event) "
            "CloseHandle(device)");
  EXPECT_EQ(standIn.CancelledOperations(), 2u);
  ExpectSettled(0);

  // A read time-out too large for 32 bits of milliseconds still waits a finite time.
  device->exchanges = {FakeDevice::Ends(MessageEnd::kReadTimeout)};
  ASSERT_TRUE(transport.Init());
  ASSERT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), 8);
  api.ClearTrace();
  EXPECT_EQ(transport.ReceiveMessage(buffer.data(), 4096, 0xFFFFFFFFu), 0);
  EXPECT_EQ(api.Trace().rfind("CreateEventW ReadFile WaitForSingleObject(4294967294) ", 0), 0u)
      << api.Trace();
}

TEST_F(VeskWinTest, IoControlNeedsTheOpenDeviceAndNeverClosesTheTransport) {
  VESKWin transport(kXoltClientGuid, true);
  uint8_t reply[5] = {};
  EXPECT_EQ(transport.IoControl(kIoctlDriverVersion, nullptr, 0, reply, 5), -1);
  device->driverVersion = {1, 2, 3, 4};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(transport.Init());
  testing::internal::GetCapturedStdout();
  api.ClearTrace();
  EXPECT_EQ(transport.IoControl(kIoctlDriverVersion, nullptr, 0, reply, 5), -1);
  EXPECT_EQ(api.Trace(), "") << "no request while the device is closed";

  device->driverVersion = {9, 8, 7, 6, 5};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(transport.Init());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(transport.IoControl(kIoctlDriverVersion, nullptr, 0, reply, 5), 5);
  EXPECT_EQ(std::vector<uint8_t>(reply, reply + 5), (std::vector<uint8_t>{9, 8, 7, 6, 5}));

  testing::internal::CaptureStdout();
  EXPECT_EQ(transport.IoControl(0x8000E008, nullptr, 0, reply, 5), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VESK Error: I/O control command (1): Incorrect function.\r\n\n");
  EXPECT_TRUE(transport.IsInitialized());
  EXPECT_EQ(transport.GetBufferSize(), 4096u);
  ExpectSettled(1);
}

TEST_F(VeskWinTest, AControlRequestThatCannotBeSettledClosesTheConnectionThroughTheBase) {
  VESKWin transport(kXoltClientGuid, false);
  ASSERT_TRUE(transport.Init());
  // A connect request the firmware never ends, whose cancellation fails: the device is closed
  // to end it, and the connection with it, at once.
  device->stopped = true;
  api.FailAt(Call::kCancelIoEx, 1, Mode::kOnce);
  uint8_t reply[5] = {};
  api.ClearTrace();
  EXPECT_EQ(transport.IoControl(kIoctlConnectClient, kXoltClientGuid.bytes, 16, reply, 5), -1);
  EXPECT_EQ(api.Trace(),
            "CreateEventW DeviceIoControl(8000E004) WaitForSingleObject(5000) CancelIoEx! "
            "WaitForSingleObject(1000) CloseHandle(device) CloseHandle(event)");
  ExpectSettled(0);
  EXPECT_FALSE(transport.IsInitialized());
  EXPECT_EQ(transport.GetBufferSize(), 0u);

  // A closed connection: the next message fails without a call, and a reconnect finds the
  // device again.
  device->stopped = false;
  device->exchanges = {FakeDevice::Reply(kReply)};
  api.ClearTrace();
  EXPECT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), -1);
  EXPECT_EQ(api.Trace(), "");
  ASSERT_TRUE(transport.Init());
  ASSERT_EQ(transport.SendMessage(kRequest.data(), 8, kTimeout), 8);
  std::vector<uint8_t> buffer(4096);
  EXPECT_EQ(transport.ReceiveMessage(buffer.data(), 4096, kTimeout), 12);
  ExpectSettled(1);
}

TEST_F(VeskWinTest, DeinitIsHarmlessAndTheDestructorClosesTheDevice) {
  {
    VESKWin transport(kXoltClientGuid, false);
    transport.Deinit();
    ASSERT_TRUE(transport.Init());
    transport.Deinit();
    transport.Deinit();
    EXPECT_FALSE(transport.IsInitialized());
    EXPECT_EQ(transport.GetBufferSize(), 0u);
    ExpectSettled(0);
    ASSERT_TRUE(transport.Init());
    ExpectSettled(1);
  }
  ExpectSettled(0);
}

TEST_F(VeskWinTest, CreateClientGoesThroughTheStandIn) {
  // Version detection finds no answer (the fake's reads never complete), which costs no time
  // on the stand-in; the client is connected all the same.
  VESK* client = CreateClient(kXoltClientGuid, false);
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->IsInitialized());
  EXPECT_EQ(client->GetBufferSize(), 4096u);
  // Besides closing the device, this sets the caller's pointer to null, as the next check shows.
  DestroyClient(client);
  EXPECT_EQ(client, nullptr);
  ExpectSettled(0);

  // Without a device there is no client to return, and the failed attempt must not leave a handle
  // open either.
  device->present = false;
  EXPECT_EQ(CreateClient(kXoltClientGuid, false), nullptr);
  ExpectSettled(0);
}

// Every call of a full session (connect, write, read, close), failed in turn once and from
// then on, leaves nothing behind on the machine and no operation running.
TEST_F(VeskWinTest, AnyFailingCallLeavesNothingBehind) {
  const Call kCalls[] = {Call::kSetupDiGetClassDevsW,
                         Call::kSetupDiEnumDeviceInterfaces,
                         Call::kSetupDiGetDeviceInterfaceDetailW,
                         Call::kCreateFileW,
                         Call::kDeviceIoControl,
                         Call::kReadFile,
                         Call::kWriteFile,
                         Call::kGetOverlappedResult,
                         Call::kCreateEventW,
                         Call::kWaitForSingleObject,
                         Call::kFormatMessageW,
                         Call::kLocalAlloc};
  for (const Call call : kCalls) {
    for (const Mode mode : {Mode::kOnce, Mode::kFromThenOn}) {
      for (uint32_t k = 1;; ++k) {
        SCOPED_TRACE(std::string(win32::CallName(call)) + " call " + std::to_string(k) +
                     (mode == Mode::kOnce ? " once" : " from then on"));
        test::Machine machine;
        machine.device->interfacesWithoutDetail = 1;
        machine.device->exchanges = {FakeDevice::Reply(kReply)};
        machine.seam.FailAt(call, k, mode);
        testing::internal::CaptureStdout();
        {
          VESKWin transport(kXoltClientGuid, true);
          if (transport.Init()) {
            const int32_t sent = transport.SendMessage(kRequest.data(), 8, kTimeout);
            EXPECT_TRUE(sent == 8 || sent == 0 || sent == -1) << sent;
            std::vector<uint8_t> buffer(4096);
            const int32_t received = transport.ReceiveMessage(buffer.data(), 4096, kTimeout);
            EXPECT_TRUE(received == 12 || received == 0 || received == -1) << received;
          }
          EXPECT_EQ(machine.standIn.OpenHandles(), transport.IsInitialized() ? 1u : 0u);
        }
        testing::internal::GetCapturedStdout();
        machine.ExpectSettled(0);
        if (!machine.seam.Fired()) break;  // k passed the call's last one: the session ran whole
      }
    }
  }
}

namespace cancellation {

// Win32's constants are macros where the system headers are used: named unqualified.
using namespace win32;

// A driver that does not end the chosen request by itself: the call is reported pending and
// its buffer and record are kept until the driver ends it, at a cancellation, at the
// handle's close, or only when the test says so, late, by writing into both.
class StubbornDriver : public win32::ForwardingWin32 {
 public:
  enum class Which { kRead, kWrite, kConnect };
  // With kClose and kNever the cancellation fails and the request keeps running. With
  // kCancelWithData the cancellation also reports failure, but the request has completed with its
  // data by then.
  enum class EndsAt { kCancel, kCancelWithData, kClose, kNever };

  StubbornDriver(win32::Win32Api& inner, Which which, EndsAt endsAt)
      : ForwardingWin32(inner), which_(which), endsAt_(endsAt) {}

  win32::BOOL DeviceIoControl(win32::HANDLE device, win32::DWORD code, void* input,
                              win32::DWORD inputSize, void* output, win32::DWORD outputSize,
                              win32::DWORD* returned, win32::OVERLAPPED* overlapped) override {
    // Only the connect is held. The driver version request before it must succeed, or Init would
    // end without reaching this point.
    if (which_ == Which::kConnect && code == kIoctlConnectClient) {
      return Hold(device, output, outputSize, overlapped);
    }
    return Pass(inner().DeviceIoControl(device, code, input, inputSize, output, outputSize,
                                        returned, overlapped));
  }
  win32::BOOL ReadFile(win32::HANDLE file, void* buffer, win32::DWORD size, win32::DWORD* read,
                       win32::OVERLAPPED* overlapped) override {
    if (which_ == Which::kRead) return Hold(file, buffer, size, overlapped);
    return Pass(inner().ReadFile(file, buffer, size, read, overlapped));
  }
  win32::BOOL WriteFile(win32::HANDLE file, const void* buffer, win32::DWORD size,
                        win32::DWORD* written, win32::OVERLAPPED* overlapped) override {
    // The cast lets one pointer member serve both directions. A held write that ends late is
    // written into as well, which touches the memory the client has to keep alive.
    if (which_ == Which::kWrite) return Hold(file, const_cast<void*>(buffer), size, overlapped);
    return Pass(inner().WriteFile(file, buffer, size, written, overlapped));
  }
  win32::DWORD WaitForSingleObject(win32::HANDLE handle, win32::DWORD milliseconds) override {
    // Counts waits on other handles too, from the held request on, so the total covers everything
    // the client spends before it gives up.
    if (held_) heldWaits_.push_back(milliseconds);
    if (milliseconds == INFINITE) ++infiniteWaits_;
    if (held_ && handle == record_->hEvent) {
      own_ = false;
      return HasOverlappedIoCompleted(record_) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    return Pass(inner().WaitForSingleObject(handle, milliseconds));
  }
  win32::BOOL GetOverlappedResult(win32::HANDLE file, win32::OVERLAPPED* overlapped,
                                  win32::DWORD* transferred, win32::BOOL wait) override {
    // Counted for every operation, not just the held one: a blocking result would hang on a
    // request that does not end.
    if (wait) ++blockingResults_;
    if (held_ && overlapped == record_) {
      if (!HasOverlappedIoCompleted(record_)) return Own(ERROR_IO_INCOMPLETE);
      *transferred = static_cast<win32::DWORD>(record_->InternalHigh);
      // End stores a Win32 error code in this field, so it can be handed back as the last error
      // without conversion.
      return record_->Internal == 0 ? TRUE : Own(static_cast<win32::DWORD>(record_->Internal));
    }
    return Pass(inner().GetOverlappedResult(file, overlapped, transferred, wait));
  }
  win32::BOOL CancelIoEx(win32::HANDLE file, win32::OVERLAPPED* overlapped) override {
    if (held_ && overlapped == record_) {
      // The comma ends the request first and then returns TRUE. The record already says aborted
      // when the client looks at it again.
      if (endsAt_ == EndsAt::kCancel) return End(ERROR_OPERATION_ABORTED, 0), TRUE;
      // The request completes as the cancellation arrives: the bytes land all the same.
      if (endsAt_ == EndsAt::kCancelWithData) return End(0, size_), Own(ERROR_NOT_FOUND);
      // The request was not ended, so the client can learn from the record alone that its memory
      // is still in use.
      return Own(ERROR_NOT_FOUND);
    }
    return Pass(inner().CancelIoEx(file, overlapped));
  }
  win32::BOOL CloseHandle(win32::HANDLE handle) override {
    // The request ends before the close is passed on, so its record is complete by the time
    // CloseHandle returns.
    if (held_ && handle == device_ && endsAt_ == EndsAt::kClose) {
      End(ERROR_OPERATION_ABORTED, 0);
    }
    return Pass(inner().CloseHandle(handle));
  }
  win32::DWORD GetLastError() override { return own_ ? error_ : inner().GetLastError(); }

  // A driver that ends the request long after everyone gave up on it.
  void EndLate() {
    // Does nothing for a request that has ended, because the client may have freed its buffer and
    // record since.
    if (held_ && !ended_) End(0, size_);
  }
  // Lets a case prove that its request really was held; without that the other checks would pass
  // for an ordinary session.
  bool held() const { return held_; }
  // The waits asked for from the held request on, how many of all waits had no bound, and how
  // often a blocking result was asked for.
  const std::vector<win32::DWORD>& heldWaits() const { return heldWaits_; }
  uint32_t infiniteWaits() const { return infiniteWaits_; }
  uint32_t blockingResults() const { return blockingResults_; }

 private:
  // Starts a request the way Windows reports a pending one: the record says STATUS_PENDING and the
  // call returns FALSE with ERROR_IO_PENDING. There is room for one held request per driver.
  win32::BOOL Hold(win32::HANDLE device, void* buffer, win32::DWORD size,
                   win32::OVERLAPPED* overlapped) {
    held_ = true;
    device_ = device;
    buffer_ = static_cast<uint8_t*>(buffer);
    size_ = size;
    record_ = overlapped;
    record_->Internal = STATUS_PENDING;
    return Own(ERROR_IO_PENDING);
  }
  // Writes the data before the status, so a record that looks completed has its bytes in place.
  // The filler 0xCC differs from the 0xEE in the caller's buffer, so a stray copy would show.
  void End(win32::DWORD error, win32::DWORD bytes) {
    ended_ = true;
    if (bytes != 0) std::memset(buffer_, 0xCC, bytes);
    record_->Internal = error;
    record_->InternalHigh = bytes;
  }
  // Returns FALSE so that a failing override can set its error and return in one statement.
  win32::BOOL Own(win32::DWORD error) {
    own_ = true;
    error_ = error;
    return FALSE;
  }
  template <typename R>
  R Pass(R result) {
    own_ = false;
    return result;
  }

  Which which_;
  EndsAt endsAt_;
  bool held_ = false;
  // Differs from held_, which stays true after the request has ended.
  bool ended_ = false;
  bool own_ = false;
  win32::DWORD error_ = 0;
  win32::HANDLE device_ = nullptr;
  // Points into the client's memory, as record_ does. The driver owns neither, which is what makes
  // a late write reveal memory that was freed too early.
  uint8_t* buffer_ = nullptr;
  win32::DWORD size_ = 0;
  win32::OVERLAPPED* record_ = nullptr;
  std::vector<win32::DWORD> heldWaits_;
  uint32_t infiniteWaits_ = 0;
  uint32_t blockingResults_ = 0;
};

// Whatever the driver does with a request that outlives its wait, the device client returns
// within its bounds and never frees what the request may still write into.
TEST(VeskWinCancellation, ARequestThatOutlivesItsWaitNeverBlocksOrWritesIntoFreedMemory) {
  using Which = StubbornDriver::Which;
  using EndsAt = StubbornDriver::EndsAt;
  struct Case {
    const char* name;
    Which which;
    EndsAt endsAt;
    // Expected only where the request does not end at all. In the other rows the cancellation or
    // the close ends it, and its memory can be released.
    bool parked;  // the client had to keep the request's memory for good
  };
  const Case kCases[] = {
      {"read, cancelled", Which::kRead, EndsAt::kCancel, false},
      {"read, lands as it is cancelled", Which::kRead, EndsAt::kCancelWithData, false},
      {"read, cancel fails, ends at close", Which::kRead, EndsAt::kClose, false},
      {"read, never ends", Which::kRead, EndsAt::kNever, true},
      {"write, cancelled", Which::kWrite, EndsAt::kCancel, false},
      {"write, cancel fails, ends at close", Which::kWrite, EndsAt::kClose, false},
      {"write, never ends", Which::kWrite, EndsAt::kNever, true},
      {"connect, cancelled", Which::kConnect, EndsAt::kCancel, false},
      {"connect, lands as it is cancelled", Which::kConnect, EndsAt::kCancelWithData, false},
      {"connect, cancel fails, ends at close", Which::kConnect, EndsAt::kClose, false},
      {"connect, never ends", Which::kConnect, EndsAt::kNever, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::Machine machine;
    // Requests that are not held get a normal reply, so a result of 0 can come only from the held
    // one.
    machine.device->otherwise = FakeDevice::Reply(kReply);
    StubbornDriver driver(machine.standIn, c.which, c.endsAt);
    // The count belongs to the whole process and earlier cases may have parked requests of their
    // own, so the difference is what is compared.
    const uint32_t parkedBefore = OverlappedOperation::ParkedCount();
    {
      // Declared before the transport and so destroyed after it, which sends the destructor's
      // CloseHandle through the driver as well.
      win32::ScopedApiOverride use(driver);
      VESKWin transport(kXoltClientGuid, false);
      // Freed at the end of this block, before the late write. Had the client handed it straight
      // to the driver, that write would land in freed memory.
      std::vector<uint8_t> buffer(4096, 0xEE);
      if (c.which == Which::kConnect) {
        // A connect that is held fails Init even if its reply lands during the cancellation.
        EXPECT_FALSE(transport.Init());
      } else {
        ASSERT_TRUE(transport.Init());
        const int32_t sent = transport.SendMessage(kRequest.data(), 8, kTimeout);
        if (c.which == Which::kWrite) {
          EXPECT_EQ(sent, 0);
        } else {
          ASSERT_EQ(sent, 8);
          // Returns 0 even when the data landed as the read was cancelled: once the wait has run
          // out, the read counts as timed out.
          EXPECT_EQ(transport.ReceiveMessage(buffer.data(), 4096, kTimeout), 0);
        }
      }
      EXPECT_FALSE(transport.IsInitialized());
      // A reply that came after the deadline never reaches the caller's buffer.
      EXPECT_EQ(buffer, std::vector<uint8_t>(4096, 0xEE));
    }
    ASSERT_TRUE(driver.held());
    EXPECT_EQ(driver.infiniteWaits(), 0u);
    // The held request's own wait, then at most a settling wait after the cancel and one after
    // the close: the call returns within its deadline and two seconds.
    const uint64_t deadline = c.which == Which::kWrite ? kTimeout : 10 * uint64_t{kTimeout};
    uint64_t waited = 0;
    for (const win32::DWORD wait : driver.heldWaits()) waited += wait;
    // That is at most 2000 + 2000 = 4000 ms for a write and 20000 + 2000 = 22000 ms for a read or
    // a connect.
    EXPECT_LE(waited, deadline + 2 * OverlappedOperation::kSettleMilliseconds);
    EXPECT_EQ(driver.blockingResults(), 0u);
    EXPECT_EQ(OverlappedOperation::ParkedCount() - parkedBefore, c.parked ? 1u : 0u);
    // Under the sanitizers, a write into memory the client had freed fails the test here.
    driver.EndLate();
    EXPECT_EQ(machine.standIn.OpenHandles(), c.parked ? 1u : 0u) << "only a parked request's event";
    // The discovery record from LocalAlloc is gone in every case, including those with a parked
    // request.
    EXPECT_EQ(machine.standIn.LiveAllocations(), 0u);
  }
}

}  // namespace cancellation
}  // namespace
}  // namespace vesk
