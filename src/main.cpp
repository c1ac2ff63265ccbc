// Program entry. For now it only announces itself.

#include <cstdio>

int main() {
  std::printf("Qorvat %s\n", QORVAT_VERSION);
  return 0;
}
