// What one Init or single call has learnt of a firmware that leaves its requests unanswered,
// so that the call pays for a time-out once, not once for every probe, client and connect.
#pragma once

#include "protocol/client_guids.h"

namespace vesk {

// While a watch lives (watches nest; the outermost one counts), the transport base notes each
// request whose wait ran out: a driver or connect request stands for the whole device, a
// message for its client. Outside a watch nothing is noted, so that commands between calls
// meet the device as it is.
class UnansweredWatch {
 public:
  UnansweredWatch();
  ~UnansweredWatch();
  UnansweredWatch(const UnansweredWatch&) = delete;
  UnansweredWatch& operator=(const UnansweredWatch&) = delete;
};

// In a watch: a driver or connect request ran out of time, so no later connect of the call
// is tried.
bool ConnectUnanswered();
// In a watch: a message to this client ran out of time, or a connect request did.
bool ClientUnanswered(const ClientGuid& guid);
// Whether the last watch to end saw a driver or connect request run out of time: the
// firmware did not answer at all. Kept until the next watch begins.
bool LastWatchSawNoConnectAnswer();

// The transport base's notes.
void NoteConnectUnanswered();
void NoteMessageUnanswered(const ClientGuid& guid);

}  // namespace vesk
