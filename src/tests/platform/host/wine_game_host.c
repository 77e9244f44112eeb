// Test host that stands in for the Windows game under a real Wine: says "ready" on standard
// output once it runs, then waits until standard input ends, so the test sees it in the process
// list for as long as it likes.

#include <windows.h>

int main(void) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD done = 0;
  if (!WriteFile(out, "ready\n", 6, &done, NULL)) return 1;
  char buffer[64];
  while (ReadFile(in, buffer, sizeof(buffer), &done, NULL) && done > 0) {
  }
  return 0;
}
