// SPDX-License-Identifier: MIT
#pragma once
// libproc: the path of a process's executable. Apple's developer
// documentation has no page for libproc; the signature and the buffer size
// are those the backend has always been written against (4 * MAXPATHLEN).
#include <os/declaration_attributes.h>
#include <stdint.h>

#define PROC_PIDPATHINFO_MAXSIZE 4096

#ifdef __cplusplus
extern "C" {
#endif

int proc_pidpath(int pid, void* buffer, uint32_t buffersize) DECLARED_SINCE_MACOS(10.5);

#ifdef __cplusplus
}
#endif
