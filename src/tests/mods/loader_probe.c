// A DLL that does nothing: the tests copy it under the names of mods, Echo builds, a replaced
// foreign loader and the system's XInput. Built with -DWITH_GET_STATE it also exports an
// XInputGetState that answers 4242, which no real XInput returns.

#include <windows.h>

#ifdef WITH_GET_STATE
__declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, void* state) {
  (void)user;
  (void)state;
  return 4242;
}
#endif

__declspec(dllexport) DWORD WINAPI XInputSetState(DWORD user, void* vibration) {
  (void)user;
  (void)vibration;
  return 0;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return TRUE;
}
