// The portable stand-in, called directly with Win32's own shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/vesk_driver.h"
#include "sim/clock.h"
#include "sim/profile/process_device.h"
#include "sim/win32/stand_in.h"
#include "tests/support/fake_device.h"
#include "transport/vesk_win.h"

namespace vesk::win32 {
namespace {

using sim::MessageEnd;
using test::FakeDevice;
// The system's wchar_t when built for Windows, char16_t elsewhere.
using WString = std::basic_string<WCHAR>;

const uint8_t kRequest[4] = {1, 2, 3, 4};

// A machine with one fake device, and helpers that take it from discovery to an open,
// connected handle.
class SimWin32Test : public ::testing::Test {
 protected:
  // The callback reads the member when the machine calls it, so it hands out whatever device the
  // fixture holds at that moment.
  SimWin32Test() : machine([this] { return device; }) {}

  // The second argument makes the event auto-reset: a successful wait consumes the signal. It
  // starts unsignalled, and the caller closes it.
  HANDLE Event() { return machine.CreateEventW(nullptr, FALSE, FALSE, nullptr); }

  // The device path of the working interface, as the device client fetches it.
  WString DiscoverPath() {
    HDEVINFO set = machine.SetupDiGetClassDevsW(&kVeskInterfaceClassGuid, nullptr, nullptr,
                                                DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = kDeviceInterfaceDataSize;
    // Interfaces without detail come first, so their number is the index of the first working one.
    EXPECT_TRUE(machine.SetupDiEnumDeviceInterfaces(set, nullptr, &kVeskInterfaceClassGuid,
                                                    device->interfacesWithoutDetail, &data));
    DWORD required = 0;
    // This call has no buffer and is expected to fail; it is made for the size it stores in
    // required.
    machine.SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
    std::vector<uint8_t> record(required + 8);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(record.data());
    detail->cbSize = kDeviceInterfaceDetailDataSize;
    EXPECT_TRUE(
        machine.SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr));
    machine.SetupDiDestroyDeviceInfoList(set);
    WString path;
    // The text starts after the 4-byte size field, and the bound leaves out the terminator. For
    // three characters required is 4 + 2 * 4 = 12, so units are read at 4, 6 and 8, and the zero
    // at 10 is skipped.
    for (size_t at = sizeof(DWORD); at + 2 < required; at += 2) {
      WCHAR unit = 0;
      std::memcpy(&unit, record.data() + at, 2);
      path += unit;
    }
    return path;
  }

  // Runs a whole discovery each time and returns INVALID_HANDLE_VALUE on failure without an
  // expectation of its own, so tests can also use it for opens that must fail.
  HANDLE Open(DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    const WString path = DiscoverPath();
    return machine.CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  }

  // An open handle connected to the host-interface client.
  HANDLE Connect() {
    HANDLE file = Open();
    OVERLAPPED record{};
    record.hEvent = Event();
    uint8_t guid[16];
    std::memcpy(guid, kXoltClientGuid.bytes, 16);
    uint8_t reply[5];
    DWORD count = 0;
    machine.DeviceIoControl(file, kIoctlConnectClient, guid, 16, reply, 5, nullptr, &record);
    // The connect has finished by the time DeviceIoControl returns, so its result can be fetched
    // without waiting.
    EXPECT_TRUE(machine.GetOverlappedResult(file, &record, &count, FALSE));
    EXPECT_EQ(count, 5u);
    // The event may go now because the connect has ended; closing it under a running operation
    // would count as abandoning that operation.
    machine.CloseHandle(record.hEvent);
    return file;
  }

  // Declared before the machine, so the device exists when the machine is built and is still there
  // when the machine is destroyed.
  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
  SimWin32 machine;
};

// SetupAPI's record sizes, stated here rather than taken from the declarations: a 64-bit
// Windows process's, else a 32-bit one's (which the stand-in asks for on any other host). The
// other architecture's sizes are refused.
#if defined(_WIN64)
constexpr DWORD kInterfaceDataSize = 32, kOtherInterfaceDataSize = 28;
constexpr DWORD kDetailSize = 8, kOtherDetailSize = 6;
#else
constexpr DWORD kInterfaceDataSize = 28, kOtherInterfaceDataSize = 32;
constexpr DWORD kDetailSize = 6, kOtherDetailSize = 8;
#endif

TEST_F(SimWin32Test, DiscoveryServesBrokenInterfacesFirstWithSetupApiRecordSizes) {
  device->interfacesWithoutDetail = 2;
  HDEVINFO set = machine.SetupDiGetClassDevsW(&kVeskInterfaceClassGuid, nullptr, nullptr,
                                              DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kOtherInterfaceDataSize;
  EXPECT_FALSE(
      machine.SetupDiEnumDeviceInterfaces(set, nullptr, &kVeskInterfaceClassGuid, 0, &data));
  EXPECT_EQ(machine.GetLastError(), ERROR_INVALID_USER_BUFFER);
  data.cbSize = kInterfaceDataSize;
  DWORD required = 0;
  for (DWORD index = 0; index < 2; ++index) {
    ASSERT_TRUE(
        machine.SetupDiEnumDeviceInterfaces(set, nullptr, &kVeskInterfaceClassGuid, index, &data));
    EXPECT_FALSE(
        machine.SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr));
    EXPECT_EQ(machine.GetLastError(), ERROR_NOT_FOUND);
  }
  ASSERT_TRUE(
      machine.SetupDiEnumDeviceInterfaces(set, nullptr, &kVeskInterfaceClassGuid, 2, &data));
  EXPECT_FALSE(
      machine.SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr));
  EXPECT_EQ(machine.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const std::string path = SimWin32::DevicePath();
  EXPECT_EQ(required, 4 + 2 * (path.size() + 1));

  std::vector<uint8_t> record(required, 0xCC);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(record.data());
  detail->cbSize = kOtherDetailSize;
  EXPECT_FALSE(
      machine.SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr));
  EXPECT_EQ(machine.GetLastError(), ERROR_INVALID_USER_BUFFER);
  detail->cbSize = kDetailSize;
  EXPECT_FALSE(
      machine.SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required - 1, nullptr, nullptr));
  EXPECT_EQ(machine.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(
      machine.SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr));
  for (size_t i = 0; i <= path.size(); ++i) {
    char16_t unit = 0;
    std::memcpy(&unit, record.data() + 4 + 2 * i, 2);
    EXPECT_EQ(unit, i < path.size() ? static_cast<char16_t>(path[i]) : u'\0') << i;
  }

  EXPECT_FALSE(
      machine.SetupDiEnumDeviceInterfaces(set, nullptr, &kVeskInterfaceClassGuid, 3, &data));
  EXPECT_EQ(machine.GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(machine.SetupDiDestroyDeviceInfoList(set));
  EXPECT_EQ(machine.OpenHandles(), 0u);
}

TEST_F(SimWin32Test, AnAbsentDeviceGivesAnEmptySetAndWrongArgumentsFail) {
  device->present = false;
  HDEVINFO set = machine.SetupDiGetClassDevsW(&kVeskInterfaceClassGuid, nullptr, nullptr,
                                              DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // Absence is not an error at this point: the set is valid, and the first enumeration reports
  // that nothing is in it.
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kDeviceInterfaceDataSize;
  EXPECT_FALSE(
      machine.SetupDiEnumDeviceInterfaces(set, nullptr, &kVeskInterfaceClassGuid, 0, &data));
  EXPECT_EQ(machine.GetLastError(), ERROR_NO_MORE_ITEMS);
  machine.SetupDiDestroyDeviceInfoList(set);

  EXPECT_EQ(machine.SetupDiGetClassDevsW(&kVeskInterfaceClassGuid, nullptr, nullptr, 0),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(machine.GetLastError(), ERROR_INVALID_FLAGS);
  // The set was destroyed above, so releasing it again is refused.
  EXPECT_FALSE(machine.SetupDiDestroyDeviceInfoList(set));
  EXPECT_EQ(machine.GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(machine.OpenHandles(), 0u);
}

TEST_F(SimWin32Test, OpeningChecksPathModeAndSharing) {
  const WString path = DiscoverPath();
  struct Case {
    const char* name;
    WString path;
    DWORD access;
    DWORD share;
    DWORD flags;
    DWORD error;  // 0: opens
  };
  const DWORD rw = GENERIC_READ | GENERIC_WRITE;
  const DWORD both = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // The order matters: the first row's handle stays open while the others run. The last row allows
  // others to read but not write, which conflicts with the write access that handle holds, hence
  // error 32, the sharing violation.
  const Case cases[] = {
      {"as the device client opens it", path, rw, both, FILE_FLAG_OVERLAPPED, 0},
      {"another path", path.substr(0, path.size() - 1), rw, both, FILE_FLAG_OVERLAPPED,
       ERROR_FILE_NOT_FOUND},
      {"synchronous handle", path, rw, both, 0, ERROR_INVALID_PARAMETER},
      {"read access only", path, GENERIC_READ, both, FILE_FLAG_OVERLAPPED, ERROR_ACCESS_DENIED},
      {"not shared while another is open", path, rw, FILE_SHARE_READ, FILE_FLAG_OVERLAPPED, 32},
  };
  HANDLE first = INVALID_HANDLE_VALUE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE file = machine.CreateFileW(c.path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                      c.flags, nullptr);
    if (c.error == 0) {
      EXPECT_NE(file, INVALID_HANDLE_VALUE);
      first = file;
    } else {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      EXPECT_EQ(machine.GetLastError(), c.error);
    }
  }
  EXPECT_TRUE(machine.CloseHandle(first));
  // Discovery still finds the path; it is the open itself that the device now refuses.
  device->openFails = true;
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(machine.GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(machine.OpenHandles(), 0u);
}

TEST_F(SimWin32Test, AnUnansweredReadTimesOutAtOnceAndACancelledOneIsNeverFilled) {
  HANDLE file = Connect();
  OVERLAPPED record{};
  record.hEvent = Event();
  std::vector<uint8_t> cancelled(64, 0xEE);
  EXPECT_FALSE(machine.ReadFile(file, cancelled.data(), 64, nullptr, &record));
  EXPECT_EQ(machine.GetLastError(), ERROR_IO_PENDING);
  // A timed-out wait does not end the read. It stays pending, as the next result shows, until it
  // is cancelled.
  EXPECT_EQ(machine.WaitForSingleObject(record.hEvent, 20000), WAIT_TIMEOUT);
  DWORD count = 0;
  EXPECT_FALSE(machine.GetOverlappedResult(file, &record, &count, FALSE));
  EXPECT_EQ(machine.GetLastError(), ERROR_IO_INCOMPLETE);

  // Cancelling completes the read with an abort status and signals its event, so the zero wait
  // succeeds and uses up the signal.
  EXPECT_TRUE(machine.CancelIoEx(file, &record));
  EXPECT_EQ(machine.WaitForSingleObject(record.hEvent, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(machine.GetOverlappedResult(file, &record, &count, TRUE));
  EXPECT_EQ(machine.GetLastError(), ERROR_OPERATION_ABORTED);
  // The read has already ended, so there is nothing left to cancel, and the count at the end stays
  // at 1.
  EXPECT_FALSE(machine.CancelIoEx(file, &record));
  EXPECT_EQ(machine.GetLastError(), ERROR_NOT_FOUND);

  // The reply to a later request goes to the next read, not to the cancelled one.
  device->exchanges = {FakeDevice::Reply({7, 8, 9})};
  OVERLAPPED write{};
  write.hEvent = Event();
  machine.WriteFile(file, kRequest, 4, nullptr, &write);
  ASSERT_TRUE(machine.GetOverlappedResult(file, &write, &count, FALSE));
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(cancelled, std::vector<uint8_t>(64, 0xEE));
  std::vector<uint8_t> next(64, 0);
  // The record and its event can serve another read because the cancelled one has ended.
  machine.ReadFile(file, next.data(), 64, nullptr, &record);
  ASSERT_TRUE(machine.GetOverlappedResult(file, &record, &count, FALSE));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(next[2], 9);

  // Asking for the cancelled read's result with waiting allowed is not counted, since that read
  // was already complete.
  EXPECT_EQ(machine.BlockingWaits(), 0u);
  machine.CloseHandle(write.hEvent);
  machine.CloseHandle(record.hEvent);
  machine.CloseHandle(file);
  EXPECT_EQ(machine.OpenHandles(), 0u);
  EXPECT_EQ(machine.CancelledOperations(), 1u);
}

TEST_F(SimWin32Test, AWaitingReadIsFilledByTheNextReply) {
  HANDLE file = Connect();
  OVERLAPPED read{};
  read.hEvent = Event();
  uint8_t buffer[8] = {};
  EXPECT_FALSE(machine.ReadFile(file, buffer, 8, nullptr, &read));
  EXPECT_EQ(machine.GetLastError(), ERROR_IO_PENDING);
  // The reply is set up after the read has started, so it is the write that brings it into the
  // waiting buffer.
  device->exchanges = {FakeDevice::Reply({5, 6})};
  OVERLAPPED write{};
  write.hEvent = Event();
  machine.WriteFile(file, kRequest, 4, nullptr, &write);
  EXPECT_EQ(machine.WaitForSingleObject(read.hEvent, 10), WAIT_OBJECT_0);
  EXPECT_EQ(machine.WaitForSingleObject(read.hEvent, 10), WAIT_TIMEOUT) << "auto-reset";
  DWORD count = 0;
  // The result comes from the record, not the event, so it is still there after the first wait has
  // consumed the signal.
  ASSERT_TRUE(machine.GetOverlappedResult(file, &read, &count, TRUE));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(buffer[1], 6);
  EXPECT_EQ(machine.RunningOperations(), 0u);
  machine.CloseHandle(read.hEvent);
  machine.CloseHandle(write.hEvent);
  machine.CloseHandle(file);
}

TEST_F(SimWin32Test, WaitsSpendTheirTimeOnTheClockAndADelayedReplyArrivesAfterItsDelay) {
  sim::VirtualClock clock;
  sim::ScopedClock use(clock);
  HANDLE file = Connect();
  device->exchanges = {sim::Exchange{MessageEnd::kReply, {5, 6}, 1500}};
  OVERLAPPED write{};
  write.hEvent = Event();
  DWORD count = 0;
  machine.WriteFile(file, kRequest, 4, nullptr, &write);
  ASSERT_TRUE(machine.GetOverlappedResult(file, &write, &count, FALSE));
  OVERLAPPED read{};
  read.hEvent = Event();
  uint8_t buffer[8] = {};
  EXPECT_FALSE(machine.ReadFile(file, buffer, 8, nullptr, &read));
  EXPECT_EQ(machine.GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(machine.WaitForSingleObject(read.hEvent, 1000), WAIT_TIMEOUT);
  EXPECT_EQ(clock.NowMs(), 1000u);
  EXPECT_EQ(buffer[0], 0) << "not before its time";
  EXPECT_EQ(machine.WaitForSingleObject(read.hEvent, 1000), WAIT_OBJECT_0);
  EXPECT_EQ(clock.NowMs(), 1500u);
  ASSERT_TRUE(machine.GetOverlappedResult(file, &read, &count, FALSE));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(buffer[1], 6);

  // A firmware that stopped: the connect runs until the wait gives up and cancels it, and the
  // handle stays unconnected.
  device->stopped = true;
  HANDLE hung = Open();
  OVERLAPPED connect{};
  connect.hEvent = Event();
  uint8_t guid[16];
  std::memcpy(guid, kXoltClientGuid.bytes, 16);
  uint8_t reply[5] = {};
  EXPECT_FALSE(
      machine.DeviceIoControl(hung, kIoctlConnectClient, guid, 16, reply, 5, nullptr, &connect));
  EXPECT_EQ(machine.GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(machine.WaitForSingleObject(connect.hEvent, 20000), WAIT_TIMEOUT);
  EXPECT_EQ(clock.NowMs(), 21500u);
  EXPECT_TRUE(machine.CancelIoEx(hung, &connect));
  EXPECT_FALSE(machine.GetOverlappedResult(hung, &connect, &count, TRUE));
  EXPECT_EQ(machine.GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_FALSE(machine.ReadFile(hung, buffer, 8, nullptr, &read));
  EXPECT_EQ(machine.GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

  EXPECT_EQ(machine.BlockingWaits(), 0u);
  for (HANDLE h : {write.hEvent, read.hEvent, connect.hEvent, hung, file}) machine.CloseHandle(h);
  EXPECT_EQ(machine.OpenHandles(), 0u);
  EXPECT_EQ(machine.RunningOperations(), 0u);
}

TEST_F(SimWin32Test, ClosingTheDeviceCancelsAndClosingTheEventAbandons) {
  HANDLE file = Connect();
  device->otherwise = FakeDevice::Ends(MessageEnd::kWriteTimeout);
  OVERLAPPED write{};
  write.hEvent = Event();
  OVERLAPPED read{};
  read.hEvent = Event();
  uint8_t buffer[8] = {0xEE};
  EXPECT_FALSE(machine.WriteFile(file, kRequest, 4, nullptr, &write));
  EXPECT_FALSE(machine.ReadFile(file, buffer, 8, nullptr, &read));
  EXPECT_EQ(machine.RunningOperations(), 2u);

  // The read's event goes while the read runs: its record and buffer are given up, never
  // touched again, and the fault is counted.
  machine.CloseHandle(read.hEvent);
  EXPECT_EQ(machine.AbandonedOperations(), 1u);
  read.Internal = 0;

  EXPECT_TRUE(machine.CloseHandle(file));
  EXPECT_EQ(write.Internal, ERROR_OPERATION_ABORTED);
  EXPECT_EQ(machine.WaitForSingleObject(write.hEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(read.Internal, 0u);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(machine.CancelledOperations(), 1u);

  // What would hang on Windows is counted instead: an endless wait, a blocking result.
  EXPECT_EQ(machine.WaitForSingleObject(write.hEvent, INFINITE), WAIT_FAILED);
  OVERLAPPED never{};
  never.Internal = STATUS_PENDING;
  DWORD count = 0;
  EXPECT_FALSE(machine.GetOverlappedResult(file, &never, &count, TRUE));
  EXPECT_EQ(machine.GetLastError(), ERROR_POSSIBLE_DEADLOCK);
  EXPECT_EQ(machine.BlockingWaits(), 2u);
  machine.CloseHandle(write.hEvent);
  EXPECT_EQ(machine.OpenHandles(), 0u);
}

TEST_F(SimWin32Test, ReadsAndWritesNeedAConnectedHandle) {
  HANDLE file = Open();
  OVERLAPPED record{};
  record.hEvent = Event();
  uint8_t buffer[4];
  EXPECT_FALSE(machine.WriteFile(file, kRequest, 4, nullptr, &record));
  EXPECT_EQ(machine.GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(machine.ReadFile(file, buffer, 4, nullptr, &record));
  EXPECT_EQ(machine.GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  // A start that fails may leave the record looking pending, as on Windows.
  EXPECT_EQ(record.Internal, STATUS_PENDING);
  EXPECT_EQ(machine.RunningOperations(), 0u);

  // A client the device lacks is not connected: its connect returns no bytes.
  device->connectReplies.clear();
  uint8_t guid[16] = {};
  // The starting 1 shows that the zero below was stored by the call. The connect itself succeeds,
  // so a client has to look at the byte count to learn that it is not connected.
  DWORD count = 1;
  machine.DeviceIoControl(file, kIoctlConnectClient, guid, 16, buffer, 4, nullptr, &record);
  ASSERT_TRUE(machine.GetOverlappedResult(file, &record, &count, FALSE));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(machine.WriteFile(file, kRequest, 4, nullptr, &record));
  EXPECT_EQ(machine.GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  // The GUID must be given in full: 15 of its 16 bytes are refused before any connect.
  EXPECT_FALSE(
      machine.DeviceIoControl(file, kIoctlConnectClient, guid, 15, buffer, 4, nullptr, &record));
  EXPECT_EQ(machine.GetLastError(), ERROR_INVALID_PARAMETER);
  machine.CloseHandle(record.hEvent);
  machine.CloseHandle(file);
}

TEST_F(SimWin32Test, SystemTextsAndRecordMemory) {
  WCHAR text[64];
  // 17 characters and the line break make 19; the terminator is not counted. It still needs room,
  // so the 19-unit buffer below is too small.
  EXPECT_EQ(machine.FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, ERROR_ACCESS_DENIED, 0, text, 64, nullptr),
            19u);
  // WCHAR is a different type on each platform, so the text is copied into char16_t before
  // comparing.
  const WString message(text);
  EXPECT_EQ(std::u16string(message.begin(), message.end()), u"Access is denied.\r\n");
  EXPECT_EQ(machine.FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0,
                                   text, 19, nullptr),
            0u);
  EXPECT_EQ(machine.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(machine.FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 4242, 0, text, 64, nullptr),
            0u);
  EXPECT_EQ(machine.GetLastError(), ERROR_MR_MID_NOT_FOUND);

  auto* memory = static_cast<uint8_t*>(machine.LocalAlloc(LPTR, 16));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory[15], 0);
  EXPECT_EQ(machine.LiveAllocations(), 1u);
  // A gibibyte is refused and leaves the earlier block as the single live one.
  EXPECT_EQ(machine.LocalAlloc(LPTR, SIZE_T{1} << 30), nullptr);
  EXPECT_EQ(machine.GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // LocalFree returns null on success and gives the pointer back on failure.
  EXPECT_EQ(machine.LocalFree(memory), nullptr);
  EXPECT_EQ(machine.LocalFree(memory), memory) << "already released";
  EXPECT_EQ(machine.LiveAllocations(), 0u);
}

TEST(SimWin32Default, AsksForTheProcessDeviceAtEachDiscovery) {
  EXPECT_EQ(sim::ProcessDevice(), nullptr) << "no device unless one is served";
  // Built without a callback, this machine falls back on the process device, which is still absent
  // at the first Init.
  SimWin32 machine;
  ScopedApiOverride use(machine);
  VESK* transport = NewPlatformTransport(kXoltClientGuid, false);
  ASSERT_NE(transport, nullptr);
  EXPECT_FALSE(transport->IsInitialized()) << "created closed";
  EXPECT_FALSE(transport->Init());
  {
    auto device = std::make_shared<test::FakeDevice>();
    sim::ScopedDevice served(device);
    EXPECT_EQ(sim::ProcessDevice(), device);
    {
      // Serving null hides the outer device, and leaving the scope brings it back.
      sim::ScopedDevice none(nullptr);
      EXPECT_EQ(sim::ProcessDevice(), nullptr);
    }
    EXPECT_EQ(sim::ProcessDevice(), device);
    // The transport that failed before now succeeds, because the device is looked up again at each
    // Init and not kept from its creation.
    EXPECT_TRUE(transport->Init());
    transport->Deinit();
  }
  EXPECT_EQ(sim::ProcessDevice(), nullptr);
  EXPECT_FALSE(transport->Init());
  // The test owns the transport and deletes it while the machine and the override still exist,
  // then checks that no handle remains.
  delete transport;
  EXPECT_EQ(machine.OpenHandles(), 0u);
}

}  // namespace
}  // namespace vesk::win32
