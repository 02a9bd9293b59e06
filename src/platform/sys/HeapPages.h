#pragma once
// The C library's heap on huge pages: where the system hands out huge pages
// only to memory that asks for them (transparent huge pages in "madvise"
// mode), the heap asks, and first touching the memory of a load costs one
// fault per 2 MiB instead of one per 4 KiB page, which on a virtual machine
// is most of the cost of filling fresh memory. The library takes the setting
// only when a program starts, so the program starts itself again once with
// it (the environment variable GLIBC_TUNABLES gains glibc.malloc.hugetlb=1).
// A run whose environment already names that tunable, with any value, keeps
// it as it is; when the new start fails the program goes on as it was.
#include <string>

// The value GLIBC_TUNABLES takes for `current` (null: not set), or "" when
// it already names the tunable.
std::string sysHugePageTunables(const char* current);

// Called first thing by the entry point with its argument vector.
void sysStartWithHugePageHeap(char** argv);
