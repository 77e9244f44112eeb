// Test host for the web-helper DLL: imports userenv.dll, so the DLL beside it is loaded before
// main runs, then reports what the process sees into report.txt in its working folder, one
// item per line, as UTF-8 (a file, not standard output: Wine's services inherit that):
//   the command line in the process parameters
//   what GetCommandLineW returns
//   GetProfilesDirectoryW through the import
//   GetProfilesDirectoryW of userenv_orig.dll called directly (or "-" when it is not loaded)

#include <windows.h>
#include <winternl.h>
#include <userenv.h>

static HANDLE report;

static void put(const wchar_t* text, int units) {
  char buffer[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, units, buffer, sizeof(buffer) - 1, NULL, NULL);
  if (n < 0) n = 0;
  buffer[n++] = '\n';
  DWORD written = 0;
  WriteFile(report, buffer, (DWORD)n, &written, NULL);
}

typedef BOOL(WINAPI* ProfilesDirectoryW)(LPWSTR, LPDWORD);

int wmain(void) {
  report = CreateFileW(L"report.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (report == INVALID_HANDLE_VALUE) return 1;
  UNICODE_STRING* line = &NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters->CommandLine;
  put(line->Buffer, (int)(line->Length / sizeof(wchar_t)));
  put(GetCommandLineW(), lstrlenW(GetCommandLineW()));

  wchar_t dir[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  if (!GetProfilesDirectoryW(dir, &size)) lstrcpyW(dir, L"failed");
  put(dir, lstrlenW(dir));

  HMODULE original = GetModuleHandleW(L"userenv_orig.dll");
  ProfilesDirectoryW direct =
      original ? (ProfilesDirectoryW)(void*)GetProcAddress(original, "GetProfilesDirectoryW") : NULL;
  wchar_t own[MAX_PATH] = L"-";
  size = MAX_PATH;
  if (direct && !direct(own, &size)) lstrcpyW(own, L"failed");
  put(own, lstrlenW(own));
  CloseHandle(report);
  return 0;
}
