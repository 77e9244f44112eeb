// The launcher's loader. The game loads "XInput9_1_0.dll" from its own folder before the
// system's, so this DLL takes that name: it passes the four XInput calls on to the system's
// copy, loads the foreign loader it replaced, then on a thread of its own loads the newest Echo
// build and every DLL mod of "orvik-mods", writing what happened to "orvik-loader.log".
//
// Only kernel32 is used, and nothing here depends on the pointer size: the same sources build
// the 32-bit DLL the launcher carries and the 64-bit copy the tests run under Wine.

#include <windows.h>

// The launcher recognises every version of its loader by "OrvikLoader " and the current one by
// its bytes; the three zero bytes pad the marker to 16.
const char orvik_loader[16] = "OrvikLoader 2";

#define PATH_UNITS 260
#define READ_PIECE 65536
#define NOT_CONNECTED 1167  // ERROR_DEVICE_NOT_CONNECTED

typedef DWORD(WINAPI* GetStateFn)(DWORD, void*);
typedef DWORD(WINAPI* SetStateFn)(DWORD, void*);
typedef DWORD(WINAPI* GetCapabilitiesFn)(DWORD, DWORD, void*);
typedef DWORD(WINAPI* GetGuidsFn)(DWORD, GUID*, GUID*);

// Written on attach, before the thread starts; only read afterwards.
static HMODULE self;
static GetStateFn system_get_state;
static SetStateFn system_set_state;
static GetCapabilitiesFn system_get_capabilities;
static GetGuidsFn system_get_guids;

static const wchar_t kLoaderName[] = L"XInput9_1_0.dll";
static const wchar_t kBackupName[] = L"XInput9_1_0.dll.orvik-backup";
static const char kEchoAutoLoader[] = "echo_auto_loader";
#define ECHO_AUTO_LOADER_BYTES (sizeof(kEchoAutoLoader) - 1)

// ---- Exports ----

DWORD WINAPI XInputGetState(DWORD user, void* state) {
  return system_get_state ? system_get_state(user, state) : NOT_CONNECTED;
}

DWORD WINAPI XInputSetState(DWORD user, void* vibration) {
  return system_set_state ? system_set_state(user, vibration) : NOT_CONNECTED;
}

DWORD WINAPI XInputGetCapabilities(DWORD user, DWORD flags, void* capabilities) {
  return system_get_capabilities ? system_get_capabilities(user, flags, capabilities)
                                 : NOT_CONNECTED;
}

DWORD WINAPI XInputGetDSoundAudioDeviceGuids(DWORD user, GUID* render, GUID* capture) {
  return system_get_guids ? system_get_guids(user, render, capture) : NOT_CONNECTED;
}

// ---- Small helpers over the process heap ----

static void* allocate(SIZE_T bytes) {
  return HeapAlloc(GetProcessHeap(), 0, bytes);
}

static void release(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

static SIZE_T units_of(const wchar_t* text) {
  SIZE_T n = 0;
  while (text[n]) ++n;
  return n;
}

// folder + "\" + name, or NULL when out of memory.
static wchar_t* join(const wchar_t* folder, const wchar_t* name) {
  SIZE_T a = units_of(folder);
  SIZE_T b = units_of(name);
  wchar_t* out = allocate((a + 1 + b + 1) * sizeof(wchar_t));
  if (!out) return NULL;
  CopyMemory(out, folder, a * sizeof(wchar_t));
  out[a] = L'\\';
  CopyMemory(out + a + 1, name, (b + 1) * sizeof(wchar_t));
  return out;
}

static wchar_t fold(wchar_t c) {
  return (c >= L'A' && c <= L'Z') ? (wchar_t)(c - L'A' + L'a') : c;
}

// Compares with ASCII letters folded and nothing else, so the order doesn't depend on the
// system's locale.
static int compare_folded(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    wchar_t x = fold(*a);
    wchar_t y = fold(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

static BOOL ends_with_dll(const wchar_t* name, SIZE_T units) {
  return units >= 4 && compare_folded(name + units - 4, L".dll") == 0;
}

// The folder this DLL was loaded from, without the final separator; NULL when there is no path,
// no separator in it or nothing before the separator.
static wchar_t* own_folder(void) {
  DWORD size = PATH_UNITS;
  for (;;) {
    wchar_t* path = allocate(size * sizeof(wchar_t));
    if (!path) return NULL;
    DWORD got = GetModuleFileNameW(self, path, size);
    if (got == 0) {
      release(path);
      return NULL;
    }
    if (got < size) {
      for (DWORD i = got; i-- > 0;) {
        if (path[i] == L'\\' || path[i] == L'/') {
          if (i == 0) break;
          path[i] = 0;
          return path;
        }
      }
      release(path);
      return NULL;
    }
    release(path);
    if (size > 0x7fffffff / 2) return NULL;
    size *= 2;
  }
}

// ---- The log ----

static HANDLE log_file = INVALID_HANDLE_VALUE;

// One line, written at once: the parts in order as UTF-8, then CR LF.
static void log_line(const wchar_t* const* parts, int count) {
  if (log_file == INVALID_HANDLE_VALUE) return;
  SIZE_T units = 0;
  for (int i = 0; i < count; ++i) units += units_of(parts[i]);
  wchar_t* text = allocate((units + 2) * sizeof(wchar_t));
  if (!text) return;
  SIZE_T at = 0;
  for (int i = 0; i < count; ++i) {
    SIZE_T n = units_of(parts[i]);
    CopyMemory(text + at, parts[i], n * sizeof(wchar_t));
    at += n;
  }
  text[at++] = L'\r';
  text[at++] = L'\n';
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, (int)at, NULL, 0, NULL, NULL);
  char* utf8 = bytes > 0 ? allocate((SIZE_T)bytes) : NULL;
  if (utf8 && WideCharToMultiByte(CP_UTF8, 0, text, (int)at, utf8, bytes, NULL, NULL) == bytes) {
    DWORD written = 0;
    WriteFile(log_file, utf8, (DWORD)bytes, &written, NULL);
  }
  release(utf8);
  release(text);
}

#define LOG(...)                                                 \
  do {                                                           \
    const wchar_t* const parts_[] = {__VA_ARGS__};               \
    log_line(parts_, (int)(sizeof(parts_) / sizeof(parts_[0]))); \
  } while (0)

// ---- Listing a folder's DLLs ----

typedef struct {
  wchar_t** names;
  SIZE_T count;
  SIZE_T capacity;
} NameList;

static void free_names(NameList* list) {
  for (SIZE_T i = 0; i < list->count; ++i) release(list->names[i]);
  release(list->names);
}

static BOOL push_name(NameList* list, const wchar_t* name, SIZE_T units) {
  if (list->count == list->capacity) {
    SIZE_T grown = list->capacity ? list->capacity * 2 : 16;
    wchar_t** names = list->names
                          ? HeapReAlloc(GetProcessHeap(), 0, list->names, grown * sizeof(wchar_t*))
                          : allocate(grown * sizeof(wchar_t*));
    if (!names) return FALSE;
    list->names = names;
    list->capacity = grown;
  }
  wchar_t* copy = allocate((units + 1) * sizeof(wchar_t));
  if (!copy) return FALSE;
  CopyMemory(copy, name, (units + 1) * sizeof(wchar_t));
  // Insertion keeps the list sorted; names that compare equal stay in the order found.
  SIZE_T at = list->count;
  while (at > 0 && compare_folded(list->names[at - 1], copy) > 0) {
    list->names[at] = list->names[at - 1];
    --at;
  }
  list->names[at] = copy;
  ++list->count;
  return TRUE;
}

// The files "*.dll" of a folder whose names really end in ".dll" (the pattern also matches
// short names), sorted with ASCII letters folded. A folder that can't be listed has none.
static NameList list_dlls(const wchar_t* folder) {
  NameList list = {NULL, 0, 0};
  wchar_t* pattern = join(folder, L"*.dll");
  if (!pattern) return list;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  release(pattern);
  if (find == INVALID_HANDLE_VALUE) return list;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    SIZE_T units = units_of(found.cFileName);
    if (units < 5 || !ends_with_dll(found.cFileName, units)) continue;
    if (!push_name(&list, found.cFileName, units)) break;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return list;
}

// ---- Loading ----

// Loads folder\name once: a module of that base name already in the process is left alone.
// A failure is logged and never stops the caller.
static void load_one(const wchar_t* folder, const wchar_t* name) {
  if (GetModuleHandleW(name)) {
    LOG(L"Skipped ", name, L": already loaded");
    return;
  }
  wchar_t* path = join(folder, name);
  if (!path) return;
  if (LoadLibraryW(path)) {
    LOG(L"Loaded ", name);
  } else {
    DWORD error = GetLastError();
    wchar_t code[12];
    int at = 11;
    code[at] = 0;
    do {
      code[--at] = (wchar_t)(L'0' + error % 10);
      error /= 10;
    } while (error);
    LOG(L"Couldn't load ", name, L": error ", code + at);
  }
  release(path);
}

// ---- Echo ----

// A bound for the fixed array below; no real build has more than a few parts.
#define MAX_VERSION_PARTS 64

typedef struct {
  DWORD parts[MAX_VERSION_PARTS];
  int count;
} EchoVersion;

// The version of "Echo v{version}.dll": parts of 1 to 6 ASCII digits between dots.
static BOOL echo_version(const wchar_t* name, EchoVersion* out) {
  static const wchar_t kStart[] = L"Echo v";
  SIZE_T units = units_of(name);
  if (units < 11) return FALSE;
  for (int i = 0; i < 6; ++i) {
    if (name[i] != kStart[i]) return FALSE;
  }
  const wchar_t* at = name + 6;
  const wchar_t* end = name + units - 4;
  out->count = 0;
  for (;;) {
    DWORD value = 0;
    int digits = 0;
    while (at < end && *at >= L'0' && *at <= L'9') {
      if (++digits > 6) return FALSE;
      value = value * 10 + (DWORD)(*at - L'0');
      ++at;
    }
    if (digits == 0 || out->count == MAX_VERSION_PARTS) return FALSE;
    out->parts[out->count++] = value;
    if (at == end) return TRUE;
    if (*at != L'.') return FALSE;
    ++at;
  }
}

// Element by element; when one is the start of the other the longer is greater.
static BOOL version_greater(const EchoVersion* a, const EchoVersion* b) {
  for (int i = 0; i < a->count && i < b->count; ++i) {
    if (a->parts[i] != b->parts[i]) return a->parts[i] > b->parts[i];
  }
  return a->count > b->count;
}

// Whether the file holds "echo_auto_loader": such a foreign loader loads Echo itself. Read in
// pieces, carrying the tail of each so a marker across two pieces is found too.
static BOOL holds_echo_auto_loader(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const SIZE_T carry = ECHO_AUTO_LOADER_BYTES - 1;
  char* buffer = allocate(carry + READ_PIECE);
  BOOL found = FALSE;
  SIZE_T kept = 0;
  DWORD got = 0;
  while (buffer && !found && ReadFile(file, buffer + kept, READ_PIECE, &got, NULL) && got > 0) {
    SIZE_T size = kept + got;
    for (SIZE_T i = 0; !found && i + ECHO_AUTO_LOADER_BYTES <= size; ++i) {
      SIZE_T n = 0;
      while (n < ECHO_AUTO_LOADER_BYTES && buffer[i + n] == kEchoAutoLoader[n]) ++n;
      found = n == ECHO_AUTO_LOADER_BYTES;
    }
    kept = size < carry ? size : carry;
    MoveMemory(buffer, buffer + size - kept, kept);
  }
  release(buffer);
  CloseHandle(file);
  return found;
}

// Loads the newest "Echo v{version}.dll" of ".echo"; on a tie the first listed stays.
static void load_echo(const wchar_t* folder) {
  wchar_t* echo = join(folder, L".echo");
  if (!echo) return;
  NameList list = list_dlls(echo);
  const wchar_t* best = NULL;
  EchoVersion best_version = {{0}, 0};
  for (SIZE_T i = 0; i < list.count; ++i) {
    EchoVersion version;
    if (!echo_version(list.names[i], &version)) continue;
    if (!best || version_greater(&version, &best_version)) {
      best = list.names[i];
      best_version = version;
    }
  }
  if (best) load_one(echo, best);
  free_names(&list);
  release(echo);
}

// ---- Start-up ----

static DWORD WINAPI load_mods(LPVOID unused) {
  (void)unused;
  wchar_t* folder = own_folder();
  if (!folder) return 0;
  wchar_t* mods = join(folder, L"orvik-mods");
  wchar_t* log_path = mods ? join(mods, L"orvik-loader.log") : NULL;
  wchar_t* backup = join(folder, kBackupName);
  if (mods && log_path && backup) {
    CreateDirectoryW(mods, NULL);
    log_file = CreateFileW(log_path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (!holds_echo_auto_loader(backup)) load_echo(folder);
    NameList list = list_dlls(mods);
    if (list.count == 0) LOG(L"No mods to load");
    for (SIZE_T i = 0; i < list.count; ++i) load_one(mods, list.names[i]);
    free_names(&list);
    if (log_file != INVALID_HANDLE_VALUE) CloseHandle(log_file);
    log_file = INVALID_HANDLE_VALUE;
  }
  release(backup);
  release(log_path);
  release(mods);
  release(folder);
  return 0;
}

static FARPROC resolve(HMODULE module, const char* name) {
  return module ? GetProcAddress(module, name) : NULL;
}

static void resolve_system_xinput(void) {
  wchar_t system[PATH_UNITS];
  UINT units = GetSystemDirectoryW(system, PATH_UNITS);
  if (units < 1 || units >= PATH_UNITS) return;
  wchar_t* path = join(system, kLoaderName);
  if (!path) return;
  HMODULE xinput = LoadLibraryW(path);
  release(path);
  // Through void*: the four have different signatures from FARPROC's.
  system_get_state = (GetStateFn)(void*)resolve(xinput, "XInputGetState");
  system_set_state = (SetStateFn)(void*)resolve(xinput, "XInputSetState");
  system_get_capabilities = (GetCapabilitiesFn)(void*)resolve(xinput, "XInputGetCapabilities");
  system_get_guids = (GetGuidsFn)(void*)resolve(xinput, "XInputGetDSoundAudioDeviceGuids");
}

// A replaced foreign loader is loaded inside the attach notification, before anything else
// of ours, so it starts as it did before we took its name.
static void load_backup(void) {
  wchar_t* folder = own_folder();
  wchar_t* backup = folder ? join(folder, kBackupName) : NULL;
  if (backup && GetFileAttributesW(backup) != INVALID_FILE_ATTRIBUTES) LoadLibraryW(backup);
  release(backup);
  release(folder);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  self = module;
  DisableThreadLibraryCalls(module);
  resolve_system_xinput();
  load_backup();
  HANDLE thread = CreateThread(NULL, 0, load_mods, NULL, 0, NULL);
  if (thread) CloseHandle(thread);
  return TRUE;
}
