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

int main(int argc, char** argv) {
  int i;
  start_ms = GetTickCount();
  QueryPerformanceCounter(&start_counter);
  if (argc >= 3 && strcmp(argv[1], "idle") == 0) {
    Sleep((DWORD)atol(argv[2]));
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
