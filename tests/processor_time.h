// The processor time, user and system, that a process took, as getrusage and
// wait4 report it.
#pragma once

#include <sys/resource.h>

inline long processor_ms(const rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}
