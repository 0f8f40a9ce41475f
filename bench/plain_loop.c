/* The baseline of the tree row: the least a program can do to restore every .zonk file of a tree,
 * with none of the tool's checks. One thread; for each regular file named *.zonk (found by
 * readdir's d_type, links not followed): open, read, XOR with the key repeated from offset 0,
 * write to the name without ".zonk" (created or truncated), close. Encrypted files are kept.
 *
 * Usage: plain_loop KEY_HEX DIR        (exit status 1 on any error)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static unsigned char key[8];
static _Alignas(4096) unsigned char buffer[1 << 16];
static int failed;

static int decrypt_file(int dir, const char *name) {
  size_t length = strlen(name);
  char output[256];
  if (length - 5 >= sizeof output) return -1;
  memcpy(output, name, length - 5);
  output[length - 5] = '\0';
  int in = openat(dir, name, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  int out = openat(dir, output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return -1;
  }
  uint64_t offset = 0;
  int result = 0;
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got <= 0) {
      result = got < 0 ? -1 : 0;
      break;
    }
    for (ssize_t i = 0; i < got; ++i) buffer[i] ^= key[(offset + (uint64_t)i) % 8];
    offset += (uint64_t)got;
    if (write(out, buffer, (size_t)got) != got) {
      result = -1;
      break;
    }
  }
  close(in);
  if (close(out) != 0) result = -1;
  return result;
}

static void walk(int dir_fd) {
  DIR *dir = fdopendir(dir_fd);
  if (dir == NULL) {
    close(dir_fd);
    failed = 1;
    return;
  }
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    const char *name = entry->d_name;
    if (entry->d_type == DT_DIR) {
      if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
      int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        failed = 1;
        continue;
      }
      walk(child);
    } else if (entry->d_type == DT_REG) {
      size_t length = strlen(name);
      if (length > 5 && strcmp(name + length - 5, ".zonk") == 0 && decrypt_file(dirfd(dir), name) != 0) failed = 1;
    }
  }
  closedir(dir);
}

int main(int argc, char **argv) {
  if (argc != 3 || strlen(argv[1]) != 16) {
    fprintf(stderr, "usage: plain_loop KEY_HEX DIR\n");
    return 2;
  }
  for (int i = 0; i < 8; ++i) {
    char byte[3] = {argv[1][2 * i], argv[1][2 * i + 1], '\0'};
    key[i] = (unsigned char)strtoul(byte, NULL, 16);
  }
  int root = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    perror(argv[2]);
    return 1;
  }
  walk(root);
  return failed;
}
