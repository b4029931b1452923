/*
 * The VESK test driver: a kernel-mode stand-in for the VESK driver whose firmware is the
 * project's simulator, run by a user-mode helper (see README.md for the whole design).
 *
 * Two devices. The client device carries the VESK interface; each open handle is one
 * connection: the driver-version and connect requests, one WRITE per message, one READ per
 * reply. The control device belongs to the helper: it pends GET_JOB, the driver completes it
 * with the next job (a control request or a written message), and the helper answers with
 * PUT_ANSWER. A write's answer may leave a read outcome for the handle; outcomes queue per
 * handle in write order until a READ takes them or the handle closes.
 *
 * One lock, the I/O manager's cancel spin lock, guards every list, so that a cancel routine
 * (which runs holding it) always sees them whole. IRPs are completed only after it is dropped.
 * Without a helper, control requests and writes fail at once: the library waits for control
 * requests without a time-out. The driver keeps no timer; every delay lives in the helper.
 */
#include <ntddk.h>

#include "protocol.h"

#define VESK_TAG 0x6B736556u /* 'Vesk' */

#define VESK_IOCTL_DRIVER_VERSION 0x8000E000u
#define VESK_IOCTL_CONNECT_CLIENT 0x8000E004u
#define VESK_GUID_LENGTH 16u

/* One reply owed to a handle's next read, in write order. */
typedef struct Outcome {
  LIST_ENTRY link;
  ULONG read;     /* VESK_TEST_READ_* */
  BOOLEAN filled; /* false while the helper still owes the read part */
  ULONG length;
  UCHAR bytes[1];
} Outcome;

/* One open handle of the client device (its FsContext). */
typedef struct Connection {
  LIST_ENTRY link;
  ULONG serial;
  BOOLEAN closed;
  BOOLEAN connected;
  UCHAR client[VESK_GUID_LENGTH];
  LIST_ENTRY outcomes;
  LIST_ENTRY reads;   /* READ IRPs waiting for an outcome */
  LIST_ENTRY waiting; /* IRPs waiting for the helper's answer to their job */
  LIST_ENTRY parked;  /* IRPs that only a cancel or the close ends */
} Connection;

/* One request handed to the helper. */
typedef struct Job {
  LIST_ENTRY link; /* in queued or given */
  ULONG id;
  ULONG kind;
  BOOLEAN given;          /* taken by the helper, which owes an answer */
  Connection* connection; /* NULL once the handle closed: the answer is dropped */
  PIRP irp;               /* the client's request, until its write part is answered */
  Outcome* owed;          /* a write's read part still to come */
  UCHAR client[VESK_GUID_LENGTH];
  ULONG length;
  UCHAR payload[1];
} Job;

static struct {
  PDEVICE_OBJECT client;
  PDEVICE_OBJECT control;
  BOOLEAN clientLinked;
  BOOLEAN controlLinked;
  LIST_ENTRY connections;
  LIST_ENTRY queued;   /* jobs the helper has not taken */
  LIST_ENTRY given;    /* jobs the helper took and still owes an answer */
  LIST_ENTRY jobWaits; /* the helper's pending GET_JOB requests */
  PFILE_OBJECT helper;
  ULONG deviceFlags;
  BOOLEAN stopping;
  ULONG nextJob;
  ULONG opens;
  ULONG openHandles;
  ULONG jobs;
} g;

static ULONG Load32(const UCHAR* p) {
  return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16) | ((ULONG)p[3] << 24);
}

static void Store32(UCHAR* p, ULONG value) {
  p[0] = (UCHAR)value;
  p[1] = (UCHAR)(value >> 8);
  p[2] = (UCHAR)(value >> 16);
  p[3] = (UCHAR)(value >> 24);
}

static void* Allocate(SIZE_T size) {
  return ExAllocatePoolWithTag(NonPagedPool, size, VESK_TAG);
}

/* Completes every IRP of a done list; called with the lock dropped. */
static void CompleteAll(PLIST_ENTRY done) {
  while (!IsListEmpty(done)) {
    PIRP irp = CONTAINING_RECORD(RemoveHeadList(done), IRP, Tail.Overlay.ListEntry);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
  }
}

static NTSTATUS CompleteNow(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

/* Runs with the cancel spin lock held, which it drops before completing. */
static VOID NTAPI CancelIrp(PDEVICE_OBJECT device, PIRP irp) {
  Job* job = (Job*)irp->Tail.Overlay.DriverContext[0];
  (void)device;
  RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  if (job != NULL) {
    job->irp = NULL;
    /* A job the helper has not taken is forgotten; a taken one stays owed and its answer is
     * dropped: the client gave the request up. */
    if (!job->given) {
      RemoveEntryList(&job->link);
      ExFreePoolWithTag(job, VESK_TAG);
      --g.jobs;
    }
  }
  IoReleaseCancelSpinLock(irp->CancelIrql);
  CompleteNow(irp, STATUS_CANCELLED, 0);
}

/* Lock held. Queues the IRP on a list with the cancel routine set; false when it was
 * cancelled already (the caller completes it). */
static BOOLEAN Park(PIRP irp, PLIST_ENTRY list, Job* job) {
  irp->Tail.Overlay.DriverContext[0] = job;
  if (irp->Cancel) return FALSE;
  IoSetCancelRoutine(irp, CancelIrp);
  IoMarkIrpPending(irp);
  InsertTailList(list, &irp->Tail.Overlay.ListEntry);
  return TRUE;
}

/* Lock held. Takes a parked IRP off its list and puts it on the done list with its result. */
static void Finish(PIRP irp, NTSTATUS status, ULONG_PTR information, PLIST_ENTRY done) {
  IoSetCancelRoutine(irp, NULL);
  RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  irp->Tail.Overlay.DriverContext[0] = NULL;
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  InsertTailList(done, &irp->Tail.Overlay.ListEntry);
}

static void FinishList(PLIST_ENTRY list, NTSTATUS status, PLIST_ENTRY done) {
  while (!IsListEmpty(list)) {
    Finish(CONTAINING_RECORD(list->Flink, IRP, Tail.Overlay.ListEntry), status, 0, done);
  }
}

/* Lock held. Copies an outcome into a READ IRP's buffer; STATUS_PENDING when the read is
 * never to complete. */
static NTSTATUS Deliver(PIRP irp, const Outcome* outcome, ULONG_PTR* information) {
  const ULONG size = IoGetCurrentIrpStackLocation(irp)->Parameters.Read.Length;
  *information = 0;
  switch (outcome->read) {
    case VESK_TEST_READ_REPLY: {
      const ULONG count = outcome->length < size ? outcome->length : size;
      if (count != 0) RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, outcome->bytes, count);
      *information = count;
      return outcome->length > size ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
    }
    case VESK_TEST_READ_EMPTY:
      return STATUS_SUCCESS;
    case VESK_TEST_READ_TIMEOUT:
      return STATUS_PENDING;
    default:
      return STATUS_UNSUCCESSFUL;
  }
}

/* Lock held. Hands the outcomes at the head of the queue to the reads waiting for them. */
static void ServeReads(Connection* connection, PLIST_ENTRY done) {
  while (!IsListEmpty(&connection->reads) && !IsListEmpty(&connection->outcomes)) {
    Outcome* outcome = CONTAINING_RECORD(connection->outcomes.Flink, Outcome, link);
    PIRP irp;
    ULONG_PTR information;
    NTSTATUS status;
    if (!outcome->filled) return;
    irp = CONTAINING_RECORD(connection->reads.Flink, IRP, Tail.Overlay.ListEntry);
    RemoveEntryList(&outcome->link);
    status = Deliver(irp, outcome, &information);
    ExFreePoolWithTag(outcome, VESK_TAG);
    if (status == STATUS_PENDING) {
      RemoveEntryList(&irp->Tail.Overlay.ListEntry);
      InsertTailList(&connection->parked, &irp->Tail.Overlay.ListEntry);
    } else {
      Finish(irp, status, information, done);
    }
  }
}

static Outcome* NewOutcome(ULONG read, BOOLEAN filled, const UCHAR* bytes, ULONG length) {
  Outcome* outcome = (Outcome*)Allocate(sizeof(Outcome) + length);
  if (outcome == NULL) return NULL;
  outcome->read = read;
  outcome->filled = filled;
  outcome->length = length;
  if (length != 0) RtlCopyMemory(outcome->bytes, bytes, length);
  return outcome;
}

/* Lock held. Gives a queued job to a waiting GET_JOB request. */
static void GiveJob(Job* job, PIRP request, PLIST_ENTRY done) {
  UCHAR* out = (UCHAR*)request->AssociatedIrp.SystemBuffer;
  RtlZeroMemory(out, VESK_TEST_JOB_HEADER);
  Store32(out + VESK_TEST_JOB_ID, job->id);
  Store32(out + VESK_TEST_JOB_KIND, job->kind);
  Store32(out + VESK_TEST_JOB_HANDLE, job->connection != NULL ? job->connection->serial : 0);
  RtlCopyMemory(out + VESK_TEST_JOB_CLIENT, job->client, VESK_GUID_LENGTH);
  Store32(out + VESK_TEST_JOB_LENGTH, job->length);
  if (job->length != 0) RtlCopyMemory(out + VESK_TEST_JOB_HEADER, job->payload, job->length);
  RemoveEntryList(&job->link);
  InsertTailList(&g.given, &job->link);
  job->given = TRUE;
  Finish(request, STATUS_SUCCESS, VESK_TEST_JOB_HEADER + job->length, done);
}

static void GiveQuit(PIRP request, PLIST_ENTRY done) {
  UCHAR* out = (UCHAR*)request->AssociatedIrp.SystemBuffer;
  RtlZeroMemory(out, VESK_TEST_JOB_HEADER);
  Store32(out + VESK_TEST_JOB_KIND, VESK_TEST_JOB_QUIT);
  Finish(request, STATUS_SUCCESS, VESK_TEST_JOB_HEADER, done);
}

/* Passes a client request to the helper; the IRP waits for the answer. */
static NTSTATUS Submit(Connection* connection, PIRP irp, ULONG kind, const UCHAR* client,
                       const UCHAR* payload, ULONG length) {
  LIST_ENTRY done;
  KIRQL irql;
  Job* job = (Job*)Allocate(sizeof(Job) + length);
  if (job == NULL) return CompleteNow(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
  RtlZeroMemory(job, sizeof(Job));
  job->kind = kind;
  job->connection = connection;
  job->irp = irp;
  if (client != NULL) RtlCopyMemory(job->client, client, VESK_GUID_LENGTH);
  job->length = length;
  if (length != 0) RtlCopyMemory(job->payload, payload, length);

  InitializeListHead(&done);
  IoAcquireCancelSpinLock(&irql);
  if (g.helper == NULL || connection->closed) {
    IoReleaseCancelSpinLock(irql);
    ExFreePoolWithTag(job, VESK_TAG);
    return CompleteNow(irp, STATUS_DEVICE_NOT_READY, 0);
  }
  if (!Park(irp, &connection->waiting, job)) {
    IoReleaseCancelSpinLock(irql);
    ExFreePoolWithTag(job, VESK_TAG);
    return CompleteNow(irp, STATUS_CANCELLED, 0);
  }
  job->id = ++g.nextJob;
  ++g.jobs;
  InsertTailList(&g.queued, &job->link);
  if (!IsListEmpty(&g.jobWaits)) {
    GiveJob(job, CONTAINING_RECORD(g.jobWaits.Flink, IRP, Tail.Overlay.ListEntry), &done);
  }
  IoReleaseCancelSpinLock(irql);
  CompleteAll(&done);
  return STATUS_PENDING;
}

/* Lock held. Ends everything of a handle: its IRPs are cancelled, its outcomes dropped and
 * its jobs forgotten (a job the helper holds is dropped when answered). */
static void CloseConnection(Connection* connection, PLIST_ENTRY done) {
  PLIST_ENTRY entry;
  if (connection->closed) return;
  connection->closed = TRUE;
  RemoveEntryList(&connection->link);
  --g.openHandles;
  FinishList(&connection->reads, STATUS_CANCELLED, done);
  FinishList(&connection->parked, STATUS_CANCELLED, done);
  FinishList(&connection->waiting, STATUS_CANCELLED, done);
  for (entry = g.queued.Flink; entry != &g.queued;) {
    Job* job = CONTAINING_RECORD(entry, Job, link);
    entry = entry->Flink;
    if (job->connection != connection) continue;
    RemoveEntryList(&job->link);
    ExFreePoolWithTag(job, VESK_TAG);
    --g.jobs;
  }
  for (entry = g.given.Flink; entry != &g.given; entry = entry->Flink) {
    Job* job = CONTAINING_RECORD(entry, Job, link);
    if (job->connection != connection) continue;
    job->connection = NULL;
    job->irp = NULL;
    job->owed = NULL;
  }
  while (!IsListEmpty(&connection->outcomes)) {
    ExFreePoolWithTag(CONTAINING_RECORD(RemoveHeadList(&connection->outcomes), Outcome, link),
                      VESK_TAG);
  }
}

/* Lock held. The helper went away: every job fails, and every reply it still owed becomes a
 * failed read. */
static void Detach(PLIST_ENTRY done) {
  PLIST_ENTRY lists[2];
  ULONG i;
  g.helper = NULL;
  g.deviceFlags = 0;
  FinishList(&g.jobWaits, STATUS_CANCELLED, done);
  lists[0] = &g.queued;
  lists[1] = &g.given;
  for (i = 0; i < 2; ++i) {
    while (!IsListEmpty(lists[i])) {
      Job* job = CONTAINING_RECORD(RemoveHeadList(lists[i]), Job, link);
      if (job->irp != NULL) Finish(job->irp, STATUS_DEVICE_NOT_READY, 0, done);
      if (job->owed != NULL) {
        job->owed->read = VESK_TEST_READ_ERROR;
        job->owed->length = 0;
        job->owed->filled = TRUE;
        ServeReads(job->connection, done);
      }
      ExFreePoolWithTag(job, VESK_TAG);
      --g.jobs;
    }
  }
}

static Job* FindGiven(ULONG id) {
  PLIST_ENTRY entry;
  for (entry = g.given.Flink; entry != &g.given; entry = entry->Flink) {
    Job* job = CONTAINING_RECORD(entry, Job, link);
    if (job->id == id) return job;
  }
  return NULL;
}

/* Lock held. Applies the write part of an answer to a write job. */
static void AnswerWrite(Job* job, ULONG write, PLIST_ENTRY done) {
  PIRP irp = job->irp;
  const ULONG length = job->length;
  job->irp = NULL;
  if (irp == NULL) return;
  switch (write) {
    case VESK_TEST_WRITE_COMPLETE:
      Finish(irp, STATUS_SUCCESS, length, done);
      break;
    case VESK_TEST_WRITE_SHORT:
      Finish(irp, STATUS_SUCCESS, length != 0 ? length - 1 : 0, done);
      break;
    case VESK_TEST_WRITE_TIMEOUT:
      irp->Tail.Overlay.DriverContext[0] = NULL;
      RemoveEntryList(&irp->Tail.Overlay.ListEntry);
      InsertTailList(&job->connection->parked, &irp->Tail.Overlay.ListEntry);
      break;
    default:
      Finish(irp, STATUS_UNSUCCESSFUL, 0, done);
      break;
  }
}

static NTSTATUS PutAnswer(PIRP irp, const UCHAR* in, ULONG inLength) {
  LIST_ENTRY done;
  KIRQL irql;
  Job* job;
  ULONG id, parts, write, read, length;
  Outcome* outcome = NULL;
  NTSTATUS status = STATUS_SUCCESS;
  BOOLEAN finished = TRUE;

  if (inLength < VESK_TEST_ANSWER_HEADER) return CompleteNow(irp, STATUS_INVALID_PARAMETER, 0);
  id = Load32(in + VESK_TEST_ANSWER_ID);
  parts = Load32(in + VESK_TEST_ANSWER_PARTS);
  write = Load32(in + VESK_TEST_ANSWER_WRITE);
  read = Load32(in + VESK_TEST_ANSWER_READ);
  length = Load32(in + VESK_TEST_ANSWER_LENGTH);
  if (length > VESK_TEST_MAX_MESSAGE || inLength != VESK_TEST_ANSWER_HEADER + length ||
      parts == 0 || (parts & ~(VESK_TEST_PART_WRITE | VESK_TEST_PART_READ)) != 0 ||
      write > VESK_TEST_WRITE_ERROR || read > VESK_TEST_READ_ERROR) {
    return CompleteNow(irp, STATUS_INVALID_PARAMETER, 0);
  }
  /* Allocated before the lock: a read part's outcome, filled or still owed. */
  if ((parts & VESK_TEST_PART_READ) != 0 || write == VESK_TEST_WRITE_COMPLETE) {
    const BOOLEAN filled = (parts & VESK_TEST_PART_READ) != 0;
    outcome = NewOutcome(read, filled, in + VESK_TEST_ANSWER_HEADER, filled ? length : 0);
    if (outcome == NULL) return CompleteNow(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
  }

  InitializeListHead(&done);
  IoAcquireCancelSpinLock(&irql);
  job = FindGiven(id);
  if (job == NULL) {
    status = STATUS_NOT_FOUND;
  } else if (job->kind != VESK_TEST_JOB_WRITE) {
    if (parts != VESK_TEST_PART_WRITE) {
      status = STATUS_INVALID_PARAMETER;
    } else if (job->irp != NULL) {
      PIRP request = job->irp;
      PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(request);
      const ULONG room = stack->Parameters.DeviceIoControl.OutputBufferLength;
      const ULONG count = length < room ? length : room;
      if (count != 0) {
        RtlCopyMemory(request->AssociatedIrp.SystemBuffer, in + VESK_TEST_ANSWER_HEADER, count);
      }
      if (job->kind == VESK_TEST_JOB_CONNECT && length != 0) {
        job->connection->connected = TRUE;
        RtlCopyMemory(job->connection->client, job->client, VESK_GUID_LENGTH);
      }
      job->irp = NULL;
      Finish(request, length > room ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS, count, &done);
    }
  } else if ((parts & VESK_TEST_PART_WRITE) != 0) {
    if (job->irp == NULL && job->owed != NULL) {
      status = STATUS_INVALID_PARAMETER; /* the write part came already */
    } else {
      const BOOLEAN delivered = job->irp != NULL && job->connection != NULL;
      AnswerWrite(job, write, &done);
      if (delivered && write == VESK_TEST_WRITE_COMPLETE) {
        InsertTailList(&job->connection->outcomes, &outcome->link);
        if (outcome->filled) {
          ServeReads(job->connection, &done);
        } else {
          job->owed = outcome;
          finished = FALSE;
        }
        outcome = NULL;
      }
    }
  } else if (job->owed == NULL) {
    /* A read part for a write that never completed, or whose handle closed: nothing waits. */
    status = job->connection != NULL && job->irp != NULL ? STATUS_INVALID_PARAMETER : status;
    finished = status == STATUS_SUCCESS;
  } else {
    /* The read part takes the owed outcome's place in the queue. */
    InsertTailList(&job->owed->link, &outcome->link);
    RemoveEntryList(&job->owed->link);
    ExFreePoolWithTag(job->owed, VESK_TAG);
    job->owed = NULL;
    ServeReads(job->connection, &done);
    outcome = NULL;
  }
  if (job != NULL && status == STATUS_SUCCESS && finished) {
    RemoveEntryList(&job->link);
    ExFreePoolWithTag(job, VESK_TAG);
    --g.jobs;
  }
  IoReleaseCancelSpinLock(irql);
  if (outcome != NULL) ExFreePoolWithTag(outcome, VESK_TAG);
  CompleteAll(&done);
  return CompleteNow(irp, status, 0);
}

static NTSTATUS GetJob(PIRP irp, ULONG outLength) {
  LIST_ENTRY done;
  KIRQL irql;
  NTSTATUS status = STATUS_PENDING;
  if (outLength < VESK_TEST_JOB_BUFFER) return CompleteNow(irp, STATUS_BUFFER_TOO_SMALL, 0);
  InitializeListHead(&done);
  IoAcquireCancelSpinLock(&irql);
  if (g.helper != IoGetCurrentIrpStackLocation(irp)->FileObject) {
    status = STATUS_ACCESS_DENIED;
  } else if (!Park(irp, &g.jobWaits, NULL)) {
    status = STATUS_CANCELLED;
  } else if (g.stopping) {
    GiveQuit(irp, &done);
  } else if (!IsListEmpty(&g.queued)) {
    GiveJob(CONTAINING_RECORD(g.queued.Flink, Job, link), irp, &done);
  }
  IoReleaseCancelSpinLock(irql);
  CompleteAll(&done);
  return status == STATUS_PENDING ? status : CompleteNow(irp, status, 0);
}

static NTSTATUS ControlRequest(PIRP irp, PIO_STACK_LOCATION stack) {
  const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
  const ULONG inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
  const ULONG outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
  UCHAR* buffer = (UCHAR*)irp->AssociatedIrp.SystemBuffer;
  LIST_ENTRY done;
  KIRQL irql;
  NTSTATUS status = STATUS_SUCCESS;

  switch (code) {
    case VESK_TEST_IOCTL_GET_JOB:
      return GetJob(irp, outLength);
    case VESK_TEST_IOCTL_PUT_ANSWER:
      if (g.helper != stack->FileObject) return CompleteNow(irp, STATUS_ACCESS_DENIED, 0);
      return PutAnswer(irp, buffer, inLength);
    case VESK_TEST_IOCTL_ATTACH:
      if (inLength != 0 && inLength != 4) return CompleteNow(irp, STATUS_INVALID_PARAMETER, 0);
      IoAcquireCancelSpinLock(&irql);
      if (g.helper != NULL && g.helper != stack->FileObject) {
        status = STATUS_DEVICE_BUSY;
      } else {
        g.helper = stack->FileObject;
        g.deviceFlags = inLength == 4 ? Load32(buffer) : 0;
        g.stopping = FALSE;
      }
      IoReleaseCancelSpinLock(irql);
      return CompleteNow(irp, status, 0);
    case VESK_TEST_IOCTL_STATE:
      if (outLength < VESK_TEST_STATE_SIZE) return CompleteNow(irp, STATUS_BUFFER_TOO_SMALL, 0);
      IoAcquireCancelSpinLock(&irql);
      Store32(buffer + VESK_TEST_STATE_ATTACHED, g.helper != NULL ? 1u : 0u);
      Store32(buffer + VESK_TEST_STATE_OPENS, g.opens);
      Store32(buffer + VESK_TEST_STATE_OPEN_HANDLES, g.openHandles);
      Store32(buffer + VESK_TEST_STATE_JOBS, g.jobs);
      IoReleaseCancelSpinLock(irql);
      return CompleteNow(irp, STATUS_SUCCESS, VESK_TEST_STATE_SIZE);
    case VESK_TEST_IOCTL_STOP:
      InitializeListHead(&done);
      IoAcquireCancelSpinLock(&irql);
      if (g.helper != NULL) {
        g.stopping = TRUE;
        if (!IsListEmpty(&g.jobWaits)) {
          GiveQuit(CONTAINING_RECORD(g.jobWaits.Flink, IRP, Tail.Overlay.ListEntry), &done);
        }
      }
      IoReleaseCancelSpinLock(irql);
      CompleteAll(&done);
      return CompleteNow(irp, STATUS_SUCCESS, 0);
    default:
      return CompleteNow(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

static NTSTATUS ClientRequest(PIRP irp, PIO_STACK_LOCATION stack) {
  Connection* connection = (Connection*)stack->FileObject->FsContext;
  const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
  switch (code) {
    case VESK_IOCTL_DRIVER_VERSION:
      return Submit(connection, irp, VESK_TEST_JOB_VERSION, NULL, NULL, 0);
    case VESK_IOCTL_CONNECT_CLIENT:
      if (stack->Parameters.DeviceIoControl.InputBufferLength != VESK_GUID_LENGTH) {
        return CompleteNow(irp, STATUS_INVALID_PARAMETER, 0);
      }
      return Submit(connection, irp, VESK_TEST_JOB_CONNECT,
                    (const UCHAR*)irp->AssociatedIrp.SystemBuffer, NULL, 0);
    default:
      return CompleteNow(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

static NTSTATUS Write(PIRP irp, PIO_STACK_LOCATION stack) {
  Connection* connection = (Connection*)stack->FileObject->FsContext;
  const ULONG length = stack->Parameters.Write.Length;
  if (!connection->connected) return CompleteNow(irp, STATUS_DEVICE_NOT_CONNECTED, 0);
  if (length > VESK_TEST_MAX_MESSAGE) return CompleteNow(irp, STATUS_INVALID_BUFFER_SIZE, 0);
  return Submit(connection, irp, VESK_TEST_JOB_WRITE, connection->client,
                (const UCHAR*)irp->AssociatedIrp.SystemBuffer, length);
}

static NTSTATUS Read(PIRP irp, PIO_STACK_LOCATION stack) {
  Connection* connection = (Connection*)stack->FileObject->FsContext;
  LIST_ENTRY done;
  KIRQL irql;
  NTSTATUS status = STATUS_PENDING;
  ULONG_PTR information = 0;
  if (!connection->connected) return CompleteNow(irp, STATUS_DEVICE_NOT_CONNECTED, 0);
  InitializeListHead(&done);
  IoAcquireCancelSpinLock(&irql);
  if (connection->closed) {
    status = STATUS_CANCELLED;
  } else if (!IsListEmpty(&connection->outcomes) &&
             CONTAINING_RECORD(connection->outcomes.Flink, Outcome, link)->filled) {
    Outcome* outcome = CONTAINING_RECORD(RemoveHeadList(&connection->outcomes), Outcome, link);
    status = Deliver(irp, outcome, &information);
    ExFreePoolWithTag(outcome, VESK_TAG);
    if (status == STATUS_PENDING && !Park(irp, &connection->parked, NULL)) {
      status = STATUS_CANCELLED;
    }
  } else if (!Park(irp, &connection->reads, NULL)) {
    status = STATUS_CANCELLED;
  }
  IoReleaseCancelSpinLock(irql);
  return status == STATUS_PENDING ? status : CompleteNow(irp, status, information);
}

static NTSTATUS Create(PDEVICE_OBJECT device, PIRP irp, PIO_STACK_LOCATION stack) {
  Connection* connection;
  KIRQL irql;
  ULONG flags;
  if (device == g.control) return CompleteNow(irp, STATUS_SUCCESS, 0);
  IoAcquireCancelSpinLock(&irql);
  flags = g.deviceFlags;
  IoReleaseCancelSpinLock(irql);
  if ((flags & VESK_TEST_DEVICE_ABSENT) != 0) return CompleteNow(irp, STATUS_NO_SUCH_DEVICE, 0);
  if ((flags & VESK_TEST_DEVICE_OPEN_FAILS) != 0) {
    return CompleteNow(irp, STATUS_ACCESS_DENIED, 0);
  }
  connection = (Connection*)Allocate(sizeof(Connection));
  if (connection == NULL) return CompleteNow(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
  RtlZeroMemory(connection, sizeof(Connection));
  InitializeListHead(&connection->outcomes);
  InitializeListHead(&connection->reads);
  InitializeListHead(&connection->waiting);
  InitializeListHead(&connection->parked);
  IoAcquireCancelSpinLock(&irql);
  connection->serial = ++g.opens;
  ++g.openHandles;
  InsertTailList(&g.connections, &connection->link);
  IoReleaseCancelSpinLock(irql);
  stack->FileObject->FsContext = connection;
  return CompleteNow(irp, STATUS_SUCCESS, 0);
}

/* Cleanup on Windows, and close: Wine sends no cleanup, so close tears down as well. */
static NTSTATUS Close(PDEVICE_OBJECT device, PIRP irp, PIO_STACK_LOCATION stack) {
  Connection* connection = NULL;
  LIST_ENTRY done;
  KIRQL irql;
  InitializeListHead(&done);
  IoAcquireCancelSpinLock(&irql);
  if (device == g.control) {
    if (g.helper == stack->FileObject) Detach(&done);
  } else {
    connection = (Connection*)stack->FileObject->FsContext;
    if (connection != NULL) CloseConnection(connection, &done);
  }
  IoReleaseCancelSpinLock(irql);
  CompleteAll(&done);
  if (connection != NULL && stack->MajorFunction == IRP_MJ_CLOSE) {
    stack->FileObject->FsContext = NULL;
    ExFreePoolWithTag(connection, VESK_TAG);
  }
  return CompleteNow(irp, STATUS_SUCCESS, 0);
}

static NTSTATUS NTAPI Dispatch(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const UCHAR major = stack->MajorFunction;
  if (major == IRP_MJ_CREATE) return Create(device, irp, stack);
  if (major == IRP_MJ_CLEANUP || major == IRP_MJ_CLOSE) return Close(device, irp, stack);
  if (device == g.control) {
    return major == IRP_MJ_DEVICE_CONTROL ? ControlRequest(irp, stack)
                                          : CompleteNow(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
  /* Wine hands out the handle even when its create failed: such a handle serves nothing. */
  if (stack->FileObject->FsContext == NULL) {
    return CompleteNow(irp, STATUS_INVALID_DEVICE_STATE, 0);
  }
  switch (major) {
    case IRP_MJ_DEVICE_CONTROL:
      return ClientRequest(irp, stack);
    case IRP_MJ_WRITE:
      return Write(irp, stack);
    case IRP_MJ_READ:
      return Read(irp, stack);
    default:
      return CompleteNow(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

static void RemoveDevices(void) {
  UNICODE_STRING name;
  if (g.clientLinked) {
    RtlInitUnicodeString(&name, L"\\DosDevices\\" VESK_TEST_INTERFACE_LINK);
    IoDeleteSymbolicLink(&name);
    g.clientLinked = FALSE;
  }
  if (g.controlLinked) {
    RtlInitUnicodeString(&name, VESK_TEST_CONTROL_LINK);
    IoDeleteSymbolicLink(&name);
    g.controlLinked = FALSE;
  }
  if (g.client != NULL) IoDeleteDevice(g.client);
  if (g.control != NULL) IoDeleteDevice(g.control);
  g.client = NULL;
  g.control = NULL;
}

static VOID NTAPI Unload(PDRIVER_OBJECT driver) {
  (void)driver;
  RemoveDevices();
}

static NTSTATUS AddDevice(PDRIVER_OBJECT driver, PCWSTR deviceName, PCWSTR linkName,
                          PDEVICE_OBJECT* device, BOOLEAN* linked) {
  UNICODE_STRING name;
  UNICODE_STRING link;
  NTSTATUS status;
  RtlInitUnicodeString(&name, deviceName);
  status =
      IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, FILE_DEVICE_SECURE_OPEN, FALSE, device);
  if (!NT_SUCCESS(status)) return status;
  (*device)->Flags |= DO_BUFFERED_IO;
  (*device)->Flags &= ~(ULONG)DO_DEVICE_INITIALIZING;
  RtlInitUnicodeString(&link, linkName);
  status = IoCreateSymbolicLink(&link, &name);
  *linked = NT_SUCCESS(status);
  return status;
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  NTSTATUS status;
  (void)registryPath;
  InitializeListHead(&g.connections);
  InitializeListHead(&g.queued);
  InitializeListHead(&g.given);
  InitializeListHead(&g.jobWaits);
  status = AddDevice(driver, VESK_TEST_CLIENT_DEVICE, L"\\DosDevices\\" VESK_TEST_INTERFACE_LINK,
                     &g.client, &g.clientLinked);
  if (NT_SUCCESS(status)) {
    status = AddDevice(driver, VESK_TEST_CONTROL_DEVICE, VESK_TEST_CONTROL_LINK, &g.control,
                       &g.controlLinked);
  }
  if (!NT_SUCCESS(status)) {
    RemoveDevices();
    return status;
  }
  driver->MajorFunction[IRP_MJ_CREATE] = Dispatch;
  driver->MajorFunction[IRP_MJ_CLEANUP] = Dispatch;
  driver->MajorFunction[IRP_MJ_CLOSE] = Dispatch;
  driver->MajorFunction[IRP_MJ_READ] = Dispatch;
  driver->MajorFunction[IRP_MJ_WRITE] = Dispatch;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = Dispatch;
  driver->DriverUnload = Unload;
  return STATUS_SUCCESS;
}
