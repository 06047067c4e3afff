#pragma once
// libproc: the path of a process's executable.
#include <stdint.h>

#define PROC_PIDPATHINFO_MAXSIZE 4096 /* 4 * MAXPATHLEN */

#ifdef __cplusplus
extern "C" {
#endif

int proc_pidpath(int pid, void* buffer, uint32_t buffersize);

#ifdef __cplusplus
}
#endif
