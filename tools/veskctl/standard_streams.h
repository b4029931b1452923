// Descriptors 0, 1 and 2 (on Windows the standard handles) are open before veskctl opens
// anything else, so that no file it opens can take the place of a closed standard stream:
// a closed one is opened on the null device, and remembered, so that the output that was
// meant for a closed standard output still fails as a write to it would.
#pragma once

namespace veskctl {

struct StandardStreams {
  bool inputClosed = false;
  bool outputClosed = false;
  bool errorClosed = false;
};

// Opens each closed standard stream on the null device; call it first thing in main().
StandardStreams OpenStandardStreams();

}  // namespace veskctl
