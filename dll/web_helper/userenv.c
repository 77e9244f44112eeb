// A stand-in for the system's userenv.dll that Steam's web helper loads from the Wine prefix.
// Every export is forwarded to Wine's own copy (see userenv.def); the only work of its own
// happens when the process attaches: the web helper's main process gets "--in-process-gpu"
// appended to its command line, because a separate GPU process fails under Wine.

#include <windows.h>
#include <winternl.h>

#include <string.h>
#include <wchar.h>

static const wchar_t kTypeFlag[] = L"--type=";
static const wchar_t kInProcessGpu[] = L"--in-process-gpu";
static const wchar_t kAppended[] = L" --in-process-gpu";
#define APPENDED_UNITS (sizeof(kAppended) / sizeof(wchar_t) - 1)

// GetCommandLineW hands out a pointer kernelbase cached at start-up. It lives in one of
// kernelbase's writable sections, so every aligned slot there holding the old pointer is
// switched to the new text.
static void replace_cached_pointer(const wchar_t* old_text, wchar_t* new_text) {
  HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  if (!kernelbase) return;
  const unsigned char* base = (const unsigned char*)kernelbase;
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS64* nt = (const IMAGE_NT_HEADERS64*)(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (!(section->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
    unsigned char* start = (unsigned char*)base + section->VirtualAddress;
    DWORD size = section->Misc.VirtualSize;
    for (DWORD at = 0; at + sizeof(void*) <= size; at += sizeof(void*)) {
      void** slot = (void**)(start + at);
      if (*slot == (void*)old_text) *slot = new_text;
    }
  }
}

static void append_in_process_gpu(void) {
  PEB* peb = NtCurrentTeb()->ProcessEnvironmentBlock;
  RTL_USER_PROCESS_PARAMETERS* params = peb->ProcessParameters;
  UNICODE_STRING* line = &params->CommandLine;
  if (!line->Buffer) return;
  SIZE_T units = line->Length / sizeof(wchar_t);
  // The loader ends the text with a zero; without one the searches below could run past it.
  if (line->MaximumLength < line->Length + sizeof(wchar_t) || line->Buffer[units] != 0) return;
  // Child processes (renderers, utilities) carry --type=; a line with the flag needs nothing.
  if (wcsstr(line->Buffer, kTypeFlag) || wcsstr(line->Buffer, kInProcessGpu)) return;
  wchar_t* text = (wchar_t*)HeapAlloc(GetProcessHeap(), 0,
                                      (units + APPENDED_UNITS + 1) * sizeof(wchar_t));
  if (!text) return;
  memcpy(text, line->Buffer, units * sizeof(wchar_t));
  memcpy(text + units, kAppended, (APPENDED_UNITS + 1) * sizeof(wchar_t));

  const wchar_t* cached = GetCommandLineW();
  if (cached == line->Buffer) replace_cached_pointer(cached, text);
  line->Buffer = text;
  line->Length = (USHORT)((units + APPENDED_UNITS) * sizeof(wchar_t));
  line->MaximumLength = (USHORT)((units + APPENDED_UNITS + 1) * sizeof(wchar_t));
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)module;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) append_in_process_gpu();
  return TRUE;
}
