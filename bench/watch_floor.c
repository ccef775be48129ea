/* The least any fleet view must do to show each host's newest line: list the folder, and for
 * each HOST.log open it, fstat it, pread its last 4 KB, find the last complete line, close it.
 * No parsing, no sorting, no output but a count: the floor that bench/watch.sh compares the
 * watch's commands against. BYTES reads that many instead (the watch's own first read is 1 KB).
 *
 *   watch_floor DIR [BYTES]
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const long read_bytes = argc == 3 ? atol(argv[2]) : 4096;
  if ((argc != 2 && argc != 3) || read_bytes < 1 || read_bytes > 4096) {
    fprintf(stderr, "usage: watch_floor DIR [BYTES, 1 to 4096]\n");
    return 2;
  }
  DIR* dir = opendir(argv[1]);
  if (dir == NULL) {
    perror(argv[1]);
    return 1;
  }
  const int dir_fd = dirfd(dir);
  long files = 0, lines = 0;
  unsigned long long line_bytes = 0;
  char block[4096];
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    const size_t length = strlen(entry->d_name);
    if (length < 5 || strcmp(entry->d_name + length - 4, ".log") != 0) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const off_t start = st.st_size > read_bytes ? st.st_size - read_bytes : 0;
      const ssize_t got = pread(fd, block, (size_t)(st.st_size - start), start);
      if (got > 0) {
        /* The last line break ends the newest complete line; the one before it starts it. */
        const char* end = memrchr(block, '\n', (size_t)got);
        if (end != NULL) {
          const char* before = memrchr(block, '\n', (size_t)(end - block));
          line_bytes += (unsigned long long)(end - (before ? before + 1 : block));
          ++lines;
        }
      }
    }
    close(fd);
    ++files;
  }
  closedir(dir);
  printf("%ld files, %ld lines, %llu bytes\n", files, lines, line_bytes);
  return 0;
}
