/*
 * quvfunc.h - the safety-circuit driver library as QuvDiag calls it.
 *
 * A driver library is a shared object that exports the four functions below with C linkage
 * and the platform's default C calling convention. QuvDiag loads it with dlopen() from the
 * path that the platform settings name (key Driver= of section [Platform]) and binds the four
 * names with dlsym(); a library lacking any of them is not used at all.
 *
 * Every argument is the address of a 32-bit signed value, or of an array of them, in the
 * caller's memory. No function returns a value; results travel through the arguments.
 *
 * Threading: all calls come from one thread, one at a time: a worker thread of the display, the
 * main thread of its helper process quvdiag-driverhost, or (with DriverChannel=direct) the
 * display's user-interface thread. They are expected to return promptly: the display polls every
 * 200 ms and waits at most 100 ms for QuvGetNodes and QuvRead and 1000 ms for QuvInit and
 * QuvDeInit (settings DriverDeadline, DriverStartDeadline); a call that takes longer is reported
 * as not answering, and no further call is made until it has returned. The library keeps its own
 * state between QuvInit and QuvDeInit.
 *
 * The data image that QuvRead delivers: QUVFUNC_IMAGE_SIZE values, each carrying one byte
 * (0 to 255). With n = the node count (1 to QUVFUNC_MAX_NODES), positions counted from 0:
 *
 *   0 ... 3                    header: 4 bytes (position 0 is not compared when the display
 *                              decides whether the data changed, so it may count reads)
 *   4 + 6(i-1) ... 9 + 6(i-1)  node i = 1 ... n: node number counted from 0 (255 = the node
 *                              timed out), input byte A1, A2, B1, B2, module type (low four
 *                              bits: node-type code)
 *   4 + 6n ... 9 + 6n          error protocol: error code (0 = no error), then five
 *                              information bytes
 *   the rest                   unused; 0 is a good value
 *
 * With 32 nodes the image uses 202 values. A value outside 0 to 255 makes the display treat
 * the read as faulty.
 */
#ifndef QUVFUNC_H
#define QUVFUNC_H

#include <stdint.h>

/* A library built with hidden default visibility marks its entry points with this. */
#ifndef QUVFUNC_EXPORT
#if defined(__GNUC__) || defined(__clang__)
#define QUVFUNC_EXPORT __attribute__((visibility("default")))
#else
#define QUVFUNC_EXPORT
#endif
#endif

#define QUVFUNC_IMAGE_SIZE 256
#define QUVFUNC_MAX_NODES 32

/* The base addresses the display tries, in this order, until QuvInit reports success. */
#define QUVFUNC_BASE_ADDRESS_1 0x260
#define QUVFUNC_BASE_ADDRESS_2 0x280

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the driver. On entry *status holds the interface base address to use; on return it
 * holds the result: greater than 0 = started, 0 or less = failed (the display then tries the
 * next address, and reports a start-up failure when none answers).
 */
QUVFUNC_EXPORT void QuvInit(int32_t* status);

/* Shuts the driver down. Called when the display stops polling and when it is destroyed. */
QUVFUNC_EXPORT void QuvDeInit(void);

/*
 * Reports the number of nodes of the circuit in *count:
 *   1 ... 32   the circuit has that many nodes;
 *   below 1    failure (no circuit found);
 *   above 32   not settled yet: the display pauses 70 ms and asks again, up to ten times.
 * Called before every read.
 */
QUVFUNC_EXPORT void QuvGetNodes(int32_t* count);

/*
 * Fills buffer[0 ... QUVFUNC_IMAGE_SIZE - 1] with the data image (layout above) for the node
 * count in *count, which is the count QuvGetNodes has just reported.
 */
QUVFUNC_EXPORT void QuvRead(int32_t* buffer, int32_t* count);

/* The entry points as function pointer types, for loaders and test programs. */
typedef void (*QuvInitProc)(int32_t* status);
typedef void (*QuvDeInitProc)(void);
typedef void (*QuvGetNodesProc)(int32_t* count);
typedef void (*QuvReadProc)(int32_t* buffer, int32_t* count);

#ifdef __cplusplus
}
#endif

#endif /* QUVFUNC_H */
