/*
 * e2e_client: a Windows program that loads Tavrin.dll at run time, as the
 * end-to-end scenarios need it. Prints "key value" lines.
 *
 *   e2e_client lookup NAME INDEX...      one lookup per index, in order, by name
 *   e2e_client threads NAME INIT_AFTER_MS DELAY_MS...
 *                                        a lookup thread per delay, and Init
 *                                        from the main thread after INIT_AFTER_MS,
 *                                        both called through their ordinals
 *   e2e_client init DELAY_MS             Init, DELAY_MS after loading
 *   e2e_client free DELAY_MS LINGER_MS   FreeLibrary during the scan, then live on
 *   e2e_client exit DELAY_MS             return from main DELAY_MS after loading,
 *                                        ending the process during the scan
 *   e2e_client soak CYCLES NAME THREADS LOOKUPS
 *                                        CYCLES times: load, FindComDevice(NAME, 0)
 *                                        (which waits for the scan), free; in the
 *                                        last cycle also, twice, THREADS threads of
 *                                        LOOKUPS lookups each. After each cycle and
 *                                        round the process's handles and private
 *                                        committed memory
 *   e2e_client idle MS                   load nothing, sleep MS (a CPU baseline)
 *   e2e_client loadtime DLL              how long LoadLibraryA of DLL takes
 * Every mode ends with the process's CPU time, "cpu_ms N".
 */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

typedef int(WINAPI* FindFn)(const char*, int);
typedef int(WINAPI* InitFn)(void);

static HMODULE library;
static FindFn find_by_name;
static InitFn init_by_name;
static FindFn find_by_ordinal;
static InitFn init_by_ordinal;
static DWORD start_ms;
static LARGE_INTEGER start_counter;

static DWORD Elapsed(void) {
  return GetTickCount() - start_ms;
}

static double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return (double)(to.QuadPart - from.QuadPart) * 1e6 / (double)frequency.QuadPart;
}

static double ElapsedUs(void) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return Microseconds(start_counter, now);
}

static int Load(void) {
  LARGE_INTEGER before, after;
  QueryPerformanceCounter(&before);
  library = LoadLibraryA("Tavrin.dll");
  QueryPerformanceCounter(&after);
  if (library == NULL) {
    printf("load_failed %lu\n", GetLastError());
    return 0;
  }
  printf("load_us %.0f\n", Microseconds(before, after));
  find_by_name = (FindFn)(void (*)(void))GetProcAddress(library, "FindComDevice");
  init_by_name = (InitFn)(void (*)(void))GetProcAddress(library, "Init");
  /* The same functions by ordinal, as a Visual Basic or Delphi client might
     import them; the threads mode calls them this way. */
  find_by_ordinal = (FindFn)(void (*)(void))GetProcAddress(library, MAKEINTRESOURCEA(3));
  init_by_ordinal = (InitFn)(void (*)(void))GetProcAddress(library, MAKEINTRESOURCEA(4));
  printf("ordinals_match %d\n", find_by_name != NULL && init_by_name != NULL &&
                                    find_by_ordinal == find_by_name &&
                                    init_by_ordinal == init_by_name);
  fflush(stdout);
  return find_by_name != NULL && init_by_name != NULL && find_by_ordinal != NULL &&
         init_by_ordinal != NULL;
}

static void PrintCpu(void) {
  FILETIME created, exited, kernel, user;
  ULARGE_INTEGER k, u;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  k.LowPart = kernel.dwLowDateTime;
  k.HighPart = kernel.dwHighDateTime;
  u.LowPart = user.dwLowDateTime;
  u.HighPart = user.dwHighDateTime;
  printf("cpu_ms %.1f\n", (double)(k.QuadPart + u.QuadPart) / 10000.0);
}

struct Lookup {
  const char* name;
  int index;
  DWORD delay_ms;
  int port;
  DWORD answered_ms;
};

static DWORD WINAPI LookupThread(LPVOID parameter) {
  struct Lookup* lookup = (struct Lookup*)parameter;
  Sleep(lookup->delay_ms);
  lookup->port = find_by_ordinal(lookup->name, lookup->index);
  lookup->answered_ms = Elapsed();
  return 0;
}

static int Threads(const char* name, DWORD init_after_ms, int count, char** delays) {
  struct Lookup lookups[32];
  HANDLE threads[32];
  int i;
  if (count > 32) count = 32;
  for (i = 0; i < count; ++i) {
    lookups[i].name = name;
    lookups[i].index = i % 2;
    lookups[i].delay_ms = (DWORD)atol(delays[i]);
    threads[i] = CreateThread(NULL, 0, LookupThread, &lookups[i], 0, NULL);
  }
  Sleep(init_after_ms);
  printf("init_started_ms %lu\n", Elapsed());
  printf("init %d\n", init_by_ordinal());
  printf("init_ended_ms %lu\n", Elapsed());
  WaitForMultipleObjects((DWORD)count, threads, TRUE, INFINITE);
  for (i = 0; i < count; ++i) {
    printf("thread %d index %d delay_ms %lu port %d answered_ms %lu\n", i, lookups[i].index,
           lookups[i].delay_ms, lookups[i].port, lookups[i].answered_ms);
  }
  return 0;
}

/* One entry of NtQuerySystemInformation's handle list, as the platform
   lays it out (SystemHandleInformation, class 16). */
struct HandleEntry {
  ULONG owner_process_id;
  BYTE object_type;
  BYTE flags;
  USHORT value;
  PVOID object;
  ULONG access;
};
struct HandleList {
  ULONG count;
  struct HandleEntry entries[1];
};
typedef LONG(WINAPI* QuerySystemFn)(int, PVOID, ULONG, PULONG);

/* The handles this process holds, counted in the system's handle list:
   GetProcessHandleCount is a stub under Wine, which answers 0. */
static long CountOwnHandles(void) {
  static QuerySystemFn query;
  static BYTE* buffer;
  static ULONG size = 1 << 20;
  ULONG i, needed = 0;
  long count = 0;
  struct HandleList* list;
  if (query == NULL) {
    query = (QuerySystemFn)(void (*)(void))GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                                          "NtQuerySystemInformation");
  }
  for (;;) {
    LONG status;
    if (buffer == NULL) buffer = (BYTE*)malloc(size);
    status = query(16, buffer, size, &needed);
    if (status == 0) break;
    if (status != (LONG)0xC0000004) return -1; /* STATUS_INFO_LENGTH_MISMATCH */
    free(buffer);
    buffer = NULL;
    size *= 2;
  }
  list = (struct HandleList*)buffer;
  for (i = 0; i < list->count; ++i)
    count += list->entries[i].owner_process_id == GetCurrentProcessId();
  return count;
}

/* Committed private memory, summed over the address space: Wine leaves
   GetProcessMemoryInfo's PrivateUsage at 0. */
static unsigned long PrivateKb(void) {
  MEMORY_BASIC_INFORMATION region;
  const BYTE* at = NULL;
  unsigned long long total = 0;
  while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    at = (const BYTE*)region.BaseAddress + region.RegionSize;
    if (at < (const BYTE*)region.BaseAddress) break; /* the top of the address space */
  }
  return (unsigned long)(total / 1024);
}

static void PrintUsage(const char* when, int cycle) {
  printf("%s %d handles %ld private_kb %lu\n", when, cycle, CountOwnHandles(), PrivateKb());
  fflush(stdout);
}

struct LookupRun {
  const char* name;
  long count;
  long answered; /* lookups that found the port */
};

static DWORD WINAPI LookupLoop(LPVOID parameter) {
  struct LookupRun* run = (struct LookupRun*)parameter;
  long i;
  for (i = 0; i < run->count; ++i) run->answered += find_by_name(run->name, 0) != 0;
  return 0;
}

static int Soak(int cycles, const char* name, int thread_count, long lookups) {
  int cycle, i;
  for (cycle = 1; cycle <= cycles; ++cycle) {
    int port;
    if (!Load()) return 3;
    port = find_by_name(name, 0);
    printf("cycle %d port %d\n", cycle, port);
    if (cycle == cycles && thread_count > 0) {
      int round;
      if (thread_count > 8) thread_count = 8;
      PrintUsage("before_lookups", 0);
      /* Twice: the first round's threads leave what Windows keeps of a
         thread after it ends; the second shows whether lookups add more. */
      for (round = 1; round <= 2; ++round) {
        struct LookupRun runs[8];
        HANDLE threads[8];
        LARGE_INTEGER before, after;
        long answered = 0;
        QueryPerformanceCounter(&before);
        for (i = 0; i < thread_count; ++i) {
          runs[i].name = name;
          runs[i].count = lookups;
          runs[i].answered = 0;
          threads[i] = CreateThread(NULL, 0, LookupLoop, &runs[i], 0, NULL);
        }
        WaitForMultipleObjects((DWORD)thread_count, threads, TRUE, INFINITE);
        QueryPerformanceCounter(&after);
        for (i = 0; i < thread_count; ++i) {
          CloseHandle(threads[i]);
          answered += runs[i].answered;
        }
        printf("lookups %ld answered %ld us_per_lookup %.3f\n", lookups * thread_count, answered,
               Microseconds(before, after) / (double)(lookups * thread_count));
        PrintUsage("after_lookups", round);
      }
    }
    FreeLibrary(library);
    PrintUsage("after_cycle", cycle);
  }
  return 0;
}

int main(int argc, char** argv) {
  int i;
  start_ms = GetTickCount();
  QueryPerformanceCounter(&start_counter);
  if (argc >= 3 && strcmp(argv[1], "idle") == 0) {
    Sleep((DWORD)atol(argv[2]));
  } else if (argc >= 6 && strcmp(argv[1], "soak") == 0) {
    int result = Soak(atoi(argv[2]), argv[3], atoi(argv[4]), atol(argv[5]));
    if (result != 0) return result;
  } else if (argc >= 3 && strcmp(argv[1], "loadtime") == 0) {
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    HMODULE module = LoadLibraryA(argv[2]);
    QueryPerformanceCounter(&after);
    printf("load_us %.0f loaded %d\n", Microseconds(before, after), module != NULL);
  } else if (argc >= 4 && strcmp(argv[1], "lookup") == 0) {
    if (!Load()) return 3;
    for (i = 3; i < argc; ++i) {
      int port = find_by_name(argv[2], atoi(argv[i]));
      printf("lookup %s %s port %d answered_ms %lu answered_us %.0f\n", argv[2], argv[i], port,
             Elapsed(), ElapsedUs());
      fflush(stdout);
    }
  } else if (argc >= 4 && strcmp(argv[1], "threads") == 0) {
    if (!Load()) return 3;
    Threads(argv[2], (DWORD)atol(argv[3]), argc - 4, argv + 4);
  } else if (argc >= 3 && strcmp(argv[1], "init") == 0) {
    int result;
    DWORD started_ms;
    if (!Load()) return 3;
    Sleep((DWORD)atol(argv[2]));
    started_ms = Elapsed();
    result = init_by_name();
    printf("init %d started_ms %lu ended_ms %lu\n", result, started_ms, Elapsed());
  } else if (argc >= 3 && strcmp(argv[1], "exit") == 0) {
    if (!Load()) return 3;
    Sleep((DWORD)atol(argv[2]));
    printf("exiting_ms %lu\n", Elapsed());
  } else if (argc >= 4 && strcmp(argv[1], "free") == 0) {
    if (!Load()) return 3;
    Sleep((DWORD)atol(argv[2]));
    printf("freed %d at_ms %lu\n", FreeLibrary(library), Elapsed());
    fflush(stdout);
    Sleep((DWORD)atol(argv[3]));
    /* The scan thread's reference is gone once its scan has ended. */
    printf("still_loaded %d at_ms %lu\n", GetModuleHandleA("Tavrin.dll") != NULL, Elapsed());
  } else {
    fprintf(stderr, "usage: see the comment at the top of e2e_client.c\n");
    return 2;
  }
  PrintCpu();
  return 0;
}
