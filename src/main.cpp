#include <cstdio>

int main() {
  std::puts("orvik launcher | version 0.1.1");
  return 0;
}
