/*
 * What the test driver, the firmware helper, the installer and the test programs share: the
 * names of the two devices and the private control device's requests. C, for the driver.
 *
 * Every record below is little-endian at the offsets given; no side casts a buffer onto a
 * struct. The client device's own requests are those of the VESK driver that the library
 * knows (driver version 0x8000E000, connect 0x8000E004, one WRITE per message, one READ per
 * reply).
 */
#ifndef VESK_TEST_PROTOCOL_H
#define VESK_TEST_PROTOCOL_H

/* The service the installer creates, and the file name of its image. */
#define VESK_TEST_SERVICE L"VeskTestDriver"
#define VESK_TEST_DRIVER_FILE L"vesk_test_driver.sys"

/* The root device that carries the interface registration, and the path that SetupAPI
 * reports for its VESK interface. The driver names its symbolic link after that path (object
 * names compare without case). */
#define VESK_TEST_DEVICE_INSTANCE L"ROOT\\VESKTEST\\0000"
#define VESK_TEST_INTERFACE_LINK L"ROOT#VESKTEST#0000#{e2d1ff34-3458-49a9-88da-8e6915ce9be5}"
#define VESK_TEST_CLIENT_DEVICE L"\\Device\\VeskTestClient"

/* The helper's private device: \\.\VeskTestControl from user mode. */
#define VESK_TEST_CONTROL_DEVICE L"\\Device\\VeskTestControl"
#define VESK_TEST_CONTROL_LINK L"\\DosDevices\\VeskTestControl"
#define VESK_TEST_CONTROL_PATH L"\\\\.\\VeskTestControl"

/* Control requests of the control device: device type 0x8001, functions 0x900 on, buffered,
 * any access. */
/* Input: optional u32 device flags (below). Makes this handle the helper's; busy while another
 * handle is attached. The handle's close detaches it. */
#define VESK_TEST_IOCTL_ATTACH 0x80012400u
/* Helper only. Output: at least VESK_TEST_JOB_BUFFER bytes; completes with the next job,
 * pending until there is one. */
#define VESK_TEST_IOCTL_GET_JOB 0x80012404u
/* Helper only. Input: an answer record. STATUS_NOT_FOUND for a job that is no longer owed. */
#define VESK_TEST_IOCTL_PUT_ANSWER 0x80012408u
/* Any handle. Output: a state record. */
#define VESK_TEST_IOCTL_STATE 0x8001240Cu
/* Any handle. The helper's next job (or the one it waits for) is VESK_TEST_JOB_QUIT. */
#define VESK_TEST_IOCTL_STOP 0x80012410u

/* Device flags given at attach: how the client device's open behaves while that helper
 * serves (a profile's device.present false and device.open_fails true). */
#define VESK_TEST_DEVICE_ABSENT 0x1u
#define VESK_TEST_DEVICE_OPEN_FAILS 0x2u

/* Job record (GET_JOB output). */
#define VESK_TEST_JOB_ID 0      /* u32, names the job in its answer */
#define VESK_TEST_JOB_KIND 4    /* u32, VESK_TEST_JOB_* */
#define VESK_TEST_JOB_HANDLE 8  /* u32, the serial number of the client handle */
#define VESK_TEST_JOB_CLIENT 12 /* 16 bytes, the client GUID (connect: the one asked for) */
#define VESK_TEST_JOB_LENGTH 28 /* u32, payload length */
#define VESK_TEST_JOB_HEADER 32 /* payload: the message of a write */

#define VESK_TEST_JOB_VERSION 1u /* the driver-version request */
#define VESK_TEST_JOB_CONNECT 2u /* the connect request */
#define VESK_TEST_JOB_WRITE 3u   /* one message written on a connected handle */
#define VESK_TEST_JOB_QUIT 4u    /* stop serving */

/* The largest message or reply the driver carries. */
#define VESK_TEST_MAX_MESSAGE 65536u
#define VESK_TEST_JOB_BUFFER (VESK_TEST_JOB_HEADER + VESK_TEST_MAX_MESSAGE)

/* Answer record (PUT_ANSWER input). A control job is answered with its reply bytes; a write
 * job with its write outcome and the read outcome that it leaves for the handle's next read,
 * in one answer or in two (write part first, read part later: a late reply). */
#define VESK_TEST_ANSWER_ID 0      /* u32, the job */
#define VESK_TEST_ANSWER_PARTS 4   /* u32, VESK_TEST_PART_* */
#define VESK_TEST_ANSWER_WRITE 8   /* u32, VESK_TEST_WRITE_* (write part) */
#define VESK_TEST_ANSWER_READ 12   /* u32, VESK_TEST_READ_* (read part) */
#define VESK_TEST_ANSWER_LENGTH 16 /* u32, data length */
#define VESK_TEST_ANSWER_HEADER 20 /* data: the control reply, or the read part's reply */

#define VESK_TEST_PART_WRITE 0x1u /* the write's outcome, or a control job's reply */
#define VESK_TEST_PART_READ 0x2u  /* the outcome of the read that follows the write */

#define VESK_TEST_WRITE_COMPLETE 0u /* all bytes written */
#define VESK_TEST_WRITE_SHORT 1u    /* one byte fewer written; no read outcome follows */
#define VESK_TEST_WRITE_TIMEOUT 2u  /* never completes; no read outcome follows */
#define VESK_TEST_WRITE_ERROR 3u    /* fails; no read outcome follows */

#define VESK_TEST_READ_REPLY 0u   /* completes with the data */
#define VESK_TEST_READ_TIMEOUT 1u /* never completes */
#define VESK_TEST_READ_EMPTY 2u   /* completes with 0 bytes */
#define VESK_TEST_READ_ERROR 3u   /* fails */

/* State record (STATE output). */
#define VESK_TEST_STATE_ATTACHED 0     /* u32, 1 while a helper is attached */
#define VESK_TEST_STATE_OPENS 4        /* u32, client device opens since the driver started */
#define VESK_TEST_STATE_OPEN_HANDLES 8 /* u32, client handles open now */
#define VESK_TEST_STATE_JOBS 12        /* u32, jobs waiting for the helper or its answer */
#define VESK_TEST_STATE_SIZE 16

#endif /* VESK_TEST_PROTOCOL_H */
