#include "transport/unanswered.h"

#include <cstring>

namespace vesk {

namespace {

// The library has two firmware clients; a client beyond the room is simply not remembered,
// which costs only a wait.
constexpr int kRoom = 4;

struct Watched {
  int depth = 0;
  bool connect = false;
  bool lastConnect = false;
  int clients = 0;
  ClientGuid client[kRoom] = {};
};
Watched gWatched;

bool Same(const ClientGuid& a, const ClientGuid& b) {
  return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

}  // namespace

UnansweredWatch::UnansweredWatch() {
  if (gWatched.depth++ != 0) return;
  gWatched.connect = false;
  gWatched.lastConnect = false;
  gWatched.clients = 0;
}

UnansweredWatch::~UnansweredWatch() {
  if (--gWatched.depth != 0) return;
  gWatched.lastConnect = gWatched.connect;
  gWatched.connect = false;
  gWatched.clients = 0;
}

bool ConnectUnanswered() {
  return gWatched.depth != 0 && gWatched.connect;
}

bool ClientUnanswered(const ClientGuid& guid) {
  if (gWatched.depth == 0) return false;
  if (gWatched.connect) return true;
  for (int i = 0; i < gWatched.clients; ++i) {
    if (Same(gWatched.client[i], guid)) return true;
  }
  return false;
}

bool LastWatchSawNoConnectAnswer() {
  return gWatched.depth == 0 ? gWatched.lastConnect : gWatched.connect;
}

void NoteConnectUnanswered() {
  if (gWatched.depth != 0) gWatched.connect = true;
}

void NoteMessageUnanswered(const ClientGuid& guid) {
  if (gWatched.depth == 0 || ClientUnanswered(guid) || gWatched.clients == kRoom) return;
  gWatched.client[gWatched.clients++] = guid;
}

}  // namespace vesk
