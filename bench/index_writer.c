/* A stand-in indexer for bench/compare.sh that writes a small index into
   the file its last word names and ends at once, so that it starts and ends
   as fast as the system's true. */
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* index = fopen(argv[argc - 1], "w");
  if (!index) return 1;
  if (fputs("index\n", index) < 0) return 1;
  return fclose(index) == 0 ? 0 : 1;
}
