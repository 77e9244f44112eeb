// Test host for the loader DLL: plays the game's part. It loads what its arguments name from
// "pre\" first (modules the game already has), then loads "XInput9_1_0.dll" from its own
// folder, calls XInputGetState by ordinal 3, waits for the threads the loader started, and
// reports into report.txt in its working folder, one item per line:
//   XInputGetState's result in decimal
//   for each name after "--": the name, "=", and 1 when a module of that name is loaded, else 0

// tlhelp32.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <stdio.h>
#include <wchar.h>

#define MAX_THREADS 256

// The ids of this process's threads.
static int thread_ids(DWORD* ids) {
  int count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more && count < MAX_THREADS;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids[count++] = entry.th32ThreadID;
  }
  CloseHandle(snapshot);
  return count;
}

typedef DWORD(WINAPI* GetStateFn)(DWORD, void*);

int wmain(int argc, wchar_t** argv) {
  int names = argc;
  for (int i = 1; i < argc; ++i) {
    if (wcscmp(argv[i], L"--") == 0) {
      names = i + 1;
      break;
    }
    wchar_t path[MAX_PATH];
    swprintf(path, MAX_PATH, L"pre\\%ls", argv[i]);
    if (!LoadLibraryW(path)) return 2;
  }

  DWORD before[MAX_THREADS];
  int before_count = thread_ids(before);
  HMODULE loader = LoadLibraryW(L"XInput9_1_0.dll");
  if (!loader) return 3;
  GetStateFn get_state = (GetStateFn)(void*)GetProcAddress(loader, MAKEINTRESOURCEA(3));
  if (!get_state) return 4;
  unsigned char state[64] = {0};
  DWORD result = get_state(0, state);

  DWORD after[MAX_THREADS];
  int after_count = thread_ids(after);
  for (int i = 0; i < after_count; ++i) {
    BOOL old = FALSE;
    for (int j = 0; j < before_count; ++j) old = old || before[j] == after[i];
    if (old || after[i] == GetCurrentThreadId()) continue;
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, after[i]);
    if (!thread) continue;  // already gone
    if (WaitForSingleObject(thread, 20000) != WAIT_OBJECT_0) return 5;
    CloseHandle(thread);
  }

  FILE* report = _wfopen(L"report.txt", L"wb");
  if (!report) return 6;
  fprintf(report, "%lu\n", (unsigned long)result);
  for (int i = names; i < argc; ++i) {
    fprintf(report, "%ls=%d\n", argv[i], GetModuleHandleW(argv[i]) ? 1 : 0);
  }
  fclose(report);
  return 0;
}
