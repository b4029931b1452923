// The inputs of the fuzz targets, each read by its target and written by the seed
// generator from the same definition. Every field is read in the order listed; past the
// end of an input every field is zero or empty.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz/support/input.h"
#include "sim/device.h"

namespace vesk::fuzz {

// An outcome of one exchange (sim::MessageEnd, modulo its count) and, for a reply, its bytes
// after a 16-bit length; a reply without bytes is the firmware's own.
struct ScriptedAnswer {
  uint8_t outcome = 0;
  Bytes reply;

  static constexpr uint8_t kOutcomes = sim::kMessageEndCount;
  static ScriptedAnswer Read(InputReader& in) {
    ScriptedAnswer a;
    a.outcome = in.U8();
    a.reply = in.Sized();
    return a;
  }
  void Write(InputWriter& w) const { w.U8(outcome).Sized(reply); }
  sim::Exchange ToExchange() const {
    return sim::Exchange{static_cast<sim::MessageEnd>(outcome % kOutcomes), reply};
  }
};

// fuzz_command_reply: one command of the catalogue and the replies its messages get.
//   row U8 (catalogue index, modulo the catalogue's size), flags U8, [parameter: U8 length, bytes],
//   [text buffer size - 1: U16], first reply: U16 length, bytes; second reply: the rest.
struct CommandReplyInput {
  static constexpr uint8_t kWithParameter = 1;
  static constexpr uint8_t kSmallBuffer = 2;
  static constexpr uint8_t kSecondReply = 4;

  uint8_t row = 0;
  uint8_t flags = 0;
  Bytes parameter;
  uint16_t textSize = 0;
  Bytes reply;
  Bytes second;

  static CommandReplyInput Read(InputReader& in) {
    CommandReplyInput c;
    c.row = in.U8();
    c.flags = in.U8();
    if (c.flags & kWithParameter) c.parameter = in.Take(in.U8());
    if (c.flags & kSmallBuffer) c.textSize = in.U16();
    c.reply = in.Sized();
    c.second = in.Rest();
    return c;
  }
  Bytes Write() const {
    InputWriter w;
    w.U8(row).U8(flags);
    if (flags & kWithParameter) w.U8(static_cast<uint8_t>(parameter.size())).Raw(parameter);
    if (flags & kSmallBuffer) w.U16(textSize);
    w.Sized(reply).Raw(second);
    return w.bytes();
  }
};

// fuzz_device_script: what the device and the Win32 calls do during a session of exports.
//   flags U8, interfaces without detail U8 (modulo 4), [driver-version reply: U8 length
//   (modulo 9), bytes], [connect reply of each client given: U8 length (modulo 9), bytes],
//   fault count U8 (modulo 5) and the faults (call U8, nth U8, times U8, error U16, kind U8),
//   answer count U8 (modulo 9) and the answers, then the steps to the end.
struct DeviceScriptInput {
  static constexpr uint8_t kAbsent = 1;
  static constexpr uint8_t kOpenFails = 2;
  static constexpr uint8_t kImmediate = 4;  // operations complete at their call
  static constexpr uint8_t kDriverVersion = 8;
  static constexpr uint8_t kHostConnect = 16;
  static constexpr uint8_t kFwuConnect = 32;

  struct Fault {
    uint8_t call = 0;
    uint8_t nth = 0;
    uint8_t times = 0;
    uint16_t error = 0;
    uint8_t kind = 0;  // bit 0: a time-out rather than a failure (a wait only)
  };
  // One export call. kind (modulo 8): 0 Init, 1 DeInit, 2 Invoke, 3 InvokeParam,
  // 4 InvokeBuffer, 5 GetResponseBuffer, 6 a single-command export, 7 GetCommandName; then
  // row U8 (catalogue index), size U16, bytes (U16 length) for the kinds that take them.
  struct Step {
    uint8_t kind = 0;
    uint8_t row = 0;
    uint16_t size = 0;
    Bytes bytes;
  };

  uint8_t flags = 0;
  uint8_t withoutDetail = 0;
  Bytes driverVersion;
  Bytes connect[2];
  std::vector<Fault> faults;
  std::vector<ScriptedAnswer> answers;
  std::vector<Step> steps;

  static constexpr size_t kMaxSteps = 24;

  static DeviceScriptInput Read(InputReader& in) {
    DeviceScriptInput d;
    d.flags = in.U8();
    d.withoutDetail = in.U8() % 4;
    if (d.flags & kDriverVersion) d.driverVersion = in.Take(in.U8() % 9);
    if (d.flags & kHostConnect) d.connect[0] = in.Take(in.U8() % 9);
    if (d.flags & kFwuConnect) d.connect[1] = in.Take(in.U8() % 9);
    for (uint8_t n = in.U8() % 5; n != 0; --n) {
      Fault f;
      f.call = in.U8();
      f.nth = in.U8();
      f.times = in.U8();
      f.error = in.U16();
      f.kind = in.U8();
      d.faults.push_back(f);
    }
    for (uint8_t n = in.U8() % 9; n != 0; --n) d.answers.push_back(ScriptedAnswer::Read(in));
    while (!in.empty() && d.steps.size() < kMaxSteps) {
      Step s;
      s.kind = in.U8() % 8;
      if (s.kind >= 2) {
        s.row = in.U8();
        s.size = in.U16();
      }
      if (s.kind == 3 || s.kind == 4) s.bytes = in.Sized();
      d.steps.push_back(s);
    }
    return d;
  }
  Bytes Write() const {
    InputWriter w;
    w.U8(flags).U8(withoutDetail);
    if (flags & kDriverVersion) w.U8(static_cast<uint8_t>(driverVersion.size())).Raw(driverVersion);
    if (flags & kHostConnect) w.U8(static_cast<uint8_t>(connect[0].size())).Raw(connect[0]);
    if (flags & kFwuConnect) w.U8(static_cast<uint8_t>(connect[1].size())).Raw(connect[1]);
    w.U8(static_cast<uint8_t>(faults.size()));
    for (const Fault& f : faults) w.U8(f.call).U8(f.nth).U8(f.times).U16(f.error).U8(f.kind);
    w.U8(static_cast<uint8_t>(answers.size()));
    for (const ScriptedAnswer& a : answers) a.Write(w);
    for (const Step& s : steps) {
      w.U8(s.kind);
      if (s.kind >= 2) w.U8(s.row).U16(s.size);
      if (s.kind == 3 || s.kind == 4) w.Sized(s.bytes);
    }
    return w.bytes();
  }
};

// fuzz_capture_replay: a run recorded by veskctl's capture, then replayed from the profile
// the capture wrote.
//   flags U8, the maximum message length each client claims (U16 each; 0: the firmware's
//   own), answer count U8 (modulo 13) and the answers, then the commands to the end: row U8
//   (catalogue index; kRaw and above: a raw exchange of the parameter's bytes), parameter (U8
//   length, bytes; none with length 255).
struct CaptureInput {
  static constexpr uint8_t kKeepSecrets = 1;
  static constexpr uint8_t kRaw = 0xF0;

  struct Command {
    uint8_t row = 0;
    bool withParameter = false;
    Bytes parameter;
  };

  uint8_t flags = 0;
  uint16_t claim[2] = {0, 0};
  std::vector<ScriptedAnswer> answers;
  std::vector<Command> commands;

  static constexpr size_t kMaxCommands = 8;

  static CaptureInput Read(InputReader& in) {
    CaptureInput c;
    c.flags = in.U8();
    c.claim[0] = in.U16();
    c.claim[1] = in.U16();
    for (uint8_t n = in.U8() % 13; n != 0; --n) c.answers.push_back(ScriptedAnswer::Read(in));
    while (!in.empty() && c.commands.size() < kMaxCommands) {
      Command command;
      command.row = in.U8();
      const uint8_t length = in.U8();
      command.withParameter = length != 255;
      if (command.withParameter) command.parameter = in.Take(length);
      c.commands.push_back(command);
    }
    return c;
  }
  Bytes Write() const {
    InputWriter w;
    w.U8(flags).U16(claim[0]).U16(claim[1]).U8(static_cast<uint8_t>(answers.size()));
    for (const ScriptedAnswer& a : answers) a.Write(w);
    for (const Command& command : commands) {
      w.U8(command.row);
      if (!command.withParameter) {
        w.U8(255);
      } else {
        w.U8(static_cast<uint8_t>(command.parameter.size())).Raw(command.parameter);
      }
    }
    return w.bytes();
  }
};

// fuzz_veskctl_text: which of veskctl's readers of typed text, then the text.
//   kind U8 (modulo 5), the text to the end.
struct VeskctlTextInput {
  enum Kind : uint8_t { kHexParameter, kCode, kCommandName, kRawRequest, kResultText, kKinds };
  uint8_t kind = 0;
  Bytes text;

  static VeskctlTextInput Read(InputReader& in) {
    VeskctlTextInput t;
    t.kind = in.U8();
    t.text = in.Rest();
    return t;
  }
  Bytes Write() const { return InputWriter().U8(kind).Raw(text).bytes(); }
};

// fuzz_prometheus: a report's sections as the metrics renderer gets them.
//   flags U8 (bit 0 the report's own success, bit 1 the fleet's set), count U8 (modulo 49),
//   then per section: row U8 (modulo the catalogue's rows), flags U8 (bit 0 missing client,
//   bit 1 not asked, bit 2 a handle, bit 3 a firmware status), status U32, handle U8, firmware
//   status U32, name (sized), nodes U8 (modulo 9), each: name and value (sized), children U8
//   (modulo 9), each child: name and value (sized).
struct PrometheusInput {
  struct Node {
    Bytes name, value;
    std::vector<Node> children;
  };
  struct Section {
    uint8_t row = 0, flags = 0, handle = 0;
    uint32_t status = 0, firmwareStatus = 0;
    Bytes name;
    std::vector<Node> nodes;
  };
  uint8_t flags = 0;
  std::vector<Section> sections;

  static PrometheusInput Read(InputReader& in) {
    PrometheusInput p;
    p.flags = in.U8();
    const uint8_t count = in.U8() % 49;
    for (uint8_t i = 0; i < count; ++i) {
      Section s;
      s.row = in.U8();
      s.flags = in.U8();
      s.status = in.U32();
      s.handle = in.U8();
      s.firmwareStatus = in.U32();
      s.name = in.Sized();
      const uint8_t nodes = in.U8() % 9;
      for (uint8_t n = 0; n < nodes; ++n) {
        Node node{in.Sized(), in.Sized(), {}};
        const uint8_t children = in.U8() % 9;
        for (uint8_t c = 0; c < children; ++c)
          node.children.push_back({in.Sized(), in.Sized(), {}});
        s.nodes.push_back(node);
      }
      p.sections.push_back(s);
    }
    return p;
  }
  Bytes Write() const {
    InputWriter w;
    w.U8(flags).U8(static_cast<uint8_t>(sections.size()));
    for (const Section& s : sections) {
      w.U8(s.row).U8(s.flags).U32(s.status).U8(s.handle).U32(s.firmwareStatus).Sized(s.name);
      w.U8(static_cast<uint8_t>(s.nodes.size()));
      for (const Node& n : s.nodes) {
        w.Sized(n.name).Sized(n.value).U8(static_cast<uint8_t>(n.children.size()));
        for (const Node& c : n.children) w.Sized(c.name).Sized(c.value);
      }
    }
    return w.bytes();
  }
};

}  // namespace vesk::fuzz
