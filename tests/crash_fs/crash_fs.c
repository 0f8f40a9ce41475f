/* A pass-through file system that can lose power, and whose disk fails on demand.
 *
 *   crash_fs BACKING MOUNTPOINT [SETTING=VALUE ...] [FUSE OPTIONS ...]
 *
 * Every operation on MOUNTPOINT is done on BACKING. Beside that live view the file system keeps
 * what a disk would still hold after a power cut: the content of a file as it was at its last
 * fsync or fdatasync, and the entries of a folder as they were at its last fsync; what BACKING
 * held at mount time counts as on disk. Creations, links, renames and removals not yet flushed
 * with their folder wait in order in a list of pending operations.
 *
 * A power cut after operation N writes out the states a model allows (under states=DIR):
 *   NNNNNN-strict      only what was synced survives;
 *   NNNNNN-prefix-K    the first K pending folder operations reached the disk as well (K from 0
 *                      to all of them), the data written since the last sync of each file did
 *                      not: a rename or a removal may reach the disk before the data it follows;
 *   NNNNNN-reorder-... the pending folder operations reached the disk in any order, as nothing
 *                      orders them before their folder's sync: each one alone (only-I), and all
 *                      of them but one (without-I); the data as under prefix.
 * Operations counted: create, mkdir, mknod, symlink, link, rename, unlink, rmdir, write,
 * truncate, chmod, chown, utimens, fallocate, fsync, fsyncdir.
 *
 * Settings:
 *   states=DIR         where power-cut states are written (needed by cut=)
 *   cut=N              a power cut after operation N; from then on every operation fails (EIO)
 *   cut=all            the states of a cut after every operation, the run going on (every
 *                      operation before N is the same whether or not a cut follows it); those
 *                      of an operation that changed none of them are not written again
 *   read_fail=TEXT@OFFSET   reading a file whose path contains TEXT fails (EIO) at OFFSET
 *   write_fail=N:ERRNO      the Nth write fails with ENOSPC or EDQUOT (a number or the name)
 *   fsync_fail=N       the Nth fsync of a file fails once (EIO); its data counts as not synced
 *   fsyncdir_fail=N    the Nth fsync of a folder fails (EIO); its entries count as not synced
 *   vanish=TEXT        the first open of a path containing TEXT finds it gone: it is removed
 *   delay_us=N         every operation waits N microseconds first
 *   counts=FILE        at unmount, how many operations were counted, as "ops N"
 *   journal=FILE       each counted operation as a line "N OPERATION PATH [PATH]", to find the
 *                      number of an operation by what it does
 *
 * Single-threaded (-s is added): operations are recorded in the order they are served. A test
 * tool: it serves one user and checks nothing a real file system would. */
#define FUSE_USE_VERSION 312
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

/* ---- settings ---- */

static const char *g_backing;
static const char *g_states;
static long g_cut = -1; /* -1: none; 0: after every operation */
static int g_cut_every;
static const char *g_read_fail_text;
static long long g_read_fail_offset = -1;
static long g_write_fail_at;
static int g_write_fail_errno = ENOSPC;
static long g_fsync_fail_at;
static long g_fsyncdir_fail_at;
static const char *g_vanish_text;
static int g_vanished;
static useconds_t g_delay;
static const char *g_counts_file;
static FILE *g_journal;

static long g_ops, g_writes, g_fsyncs, g_fsyncdirs;
static int g_dead;    /* after a power cut */
static int g_changed = 1; /* what a power cut leaves changed since the states were last written */

/* ---- what the disk holds ---- */

struct Entry {
  char *name;
  int node;
  struct Entry *next;
};

struct Node {
  int is_dir;
  unsigned char *data; /* a file's content as last synced */
  size_t size;
  struct Entry *entries; /* a folder's entries as last synced */
};

static struct Node *g_nodes;
static int g_node_count, g_node_capacity;

/* Which node a backing inode is now. A new file's inode gets a new node, so an inode number
 * reused by the backing file system never mixes two files. */
struct InodeNode {
  ino_t inode;
  int node;
};
static struct InodeNode *g_inodes;
static int g_inode_count, g_inode_capacity;

/* A folder operation not yet on disk: up to two parts (a rename adds one name, removes another);
 * node -1 removes the name. */
struct Part {
  int dir;
  char *name;
  int node;
};
struct Pending {
  struct Part parts[2];
  int count;
};
static struct Pending *g_pending;
static int g_pending_count, g_pending_capacity;

static void *Grow(void *array, int *capacity, int needed, size_t element) {
  if (needed <= *capacity) return array;
  int wanted = *capacity ? *capacity * 2 : 64;
  while (wanted < needed) wanted *= 2;
  void *grown = realloc(array, (size_t)wanted * element);
  if (grown == NULL) abort();
  *capacity = wanted;
  return grown;
}

static int NewNode(int is_dir) {
  g_nodes = Grow(g_nodes, &g_node_capacity, g_node_count + 1, sizeof *g_nodes);
  memset(&g_nodes[g_node_count], 0, sizeof *g_nodes);
  g_nodes[g_node_count].is_dir = is_dir;
  return g_node_count++;
}

static void MapInode(ino_t inode, int node) {
  for (int i = 0; i < g_inode_count; ++i) {
    if (g_inodes[i].inode == inode) {
      g_inodes[i].node = node;
      return;
    }
  }
  g_inodes = Grow(g_inodes, &g_inode_capacity, g_inode_count + 1, sizeof *g_inodes);
  g_inodes[g_inode_count++] = (struct InodeNode){inode, node};
}

static int NodeOfInode(ino_t inode) {
  for (int i = 0; i < g_inode_count; ++i) {
    if (g_inodes[i].inode == inode) return g_inodes[i].node;
  }
  return -1;
}

static void Real(char out[PATH_MAX], const char *path) { snprintf(out, PATH_MAX, "%s%s", g_backing, path); }

/* The node behind a path of the mount (links not followed); -1 when missing or unknown. */
static int NodeAt(const char *path) {
  char real[PATH_MAX];
  Real(real, path);
  struct stat st;
  if (lstat(real, &st) != 0) return -1;
  return NodeOfInode(st.st_ino);
}

/* The folder holding `path` and the last name of it. */
static int ParentOf(const char *path, const char **name) {
  const char *slash = strrchr(path, '/');
  *name = slash + 1;
  char parent[PATH_MAX];
  snprintf(parent, sizeof parent, "%.*s", slash == path ? 1 : (int)(slash - path), path);
  return NodeAt(parent);
}

static void ReadWhole(int fd, unsigned char **data, size_t *size) {
  struct stat st;
  free(*data);
  *data = NULL;
  *size = 0;
  if (fstat(fd, &st) != 0 || st.st_size == 0) return;
  *data = malloc((size_t)st.st_size);
  if (*data == NULL) abort();
  ssize_t got = 0;
  while (got < st.st_size) {
    const ssize_t n = pread(fd, *data + got, (size_t)(st.st_size - got), got);
    if (n <= 0) break;
    got += n;
  }
  *size = (size_t)got;
}

static void FreeEntries(struct Entry *entry) {
  while (entry != NULL) {
    struct Entry *next = entry->next;
    free(entry->name);
    free(entry);
    entry = next;
  }
}

/* Sets `name` in the list to `node`, or removes it for node -1. */
static void SetEntry(struct Entry **list, const char *name, int node) {
  for (struct Entry **at = list; *at != NULL; at = &(*at)->next) {
    if (strcmp((*at)->name, name) == 0) {
      if (node >= 0) {
        (*at)->node = node;
      } else {
        struct Entry *gone = *at;
        *at = gone->next;
        free(gone->name);
        free(gone);
      }
      return;
    }
  }
  if (node < 0) return;
  struct Entry *entry = malloc(sizeof *entry);
  if (entry == NULL) abort();
  entry->name = strdup(name);
  entry->node = node;
  entry->next = *list;
  *list = entry;
}

/* The folder's live entries, as its entries on disk (what a sync of it makes durable). */
static struct Entry *LiveEntries(const char *real) {
  struct Entry *list = NULL;
  DIR *dir = opendir(real);
  if (dir == NULL) return NULL;
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    int node = NodeOfInode(entry->d_ino);
    if (node < 0) {
      /* Not made through this mount: taken as it is now. */
      char child[PATH_MAX + NAME_MAX + 2];
      snprintf(child, sizeof child, "%s/%s", real, entry->d_name);
      struct stat st;
      if (lstat(child, &st) != 0) continue;
      node = NewNode(S_ISDIR(st.st_mode));
      MapInode(st.st_ino, node);
    }
    SetEntry(&list, entry->d_name, node);
  }
  closedir(dir);
  return list;
}

/* Everything BACKING holds at mount time is on disk. */
static int TakeAsOnDisk(const char *real) {
  struct stat st;
  if (lstat(real, &st) != 0) return -1;
  const int node = NewNode(S_ISDIR(st.st_mode));
  MapInode(st.st_ino, node);
  if (S_ISREG(st.st_mode)) {
    const int fd = open(real, O_RDONLY);
    if (fd >= 0) {
      ReadWhole(fd, &g_nodes[node].data, &g_nodes[node].size);
      close(fd);
    }
  } else if (S_ISDIR(st.st_mode)) {
    DIR *dir = opendir(real);
    if (dir == NULL) return node;
    struct dirent *entry;
    while ((entry = readdir(dir)) != NULL) {
      if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
      char child[PATH_MAX + NAME_MAX + 2];
      snprintf(child, sizeof child, "%s/%s", real, entry->d_name);
      const int child_node = TakeAsOnDisk(child);
      if (child_node >= 0) SetEntry(&g_nodes[node].entries, entry->d_name, child_node);
    }
    closedir(dir);
  }
  return node;
}

static void AddPending(int dir, const char *name, int node, int dir2, const char *name2, int node2) {
  if (dir < 0) return;
  g_changed = 1;
  g_pending = Grow(g_pending, &g_pending_capacity, g_pending_count + 1, sizeof *g_pending);
  struct Pending *pending = &g_pending[g_pending_count++];
  pending->count = 1;
  pending->parts[0] = (struct Part){dir, strdup(name), node};
  if (name2 != NULL && dir2 >= 0) {
    pending->parts[1] = (struct Part){dir2, strdup(name2), node2};
    pending->count = 2;
  }
}

/* A sync of folder `dir`: its live entries are on disk, and no pending part touches it any more. */
static void FolderSynced(int dir, const char *real) {
  g_changed = 1;
  FreeEntries(g_nodes[dir].entries);
  g_nodes[dir].entries = LiveEntries(real);
  int kept = 0;
  for (int i = 0; i < g_pending_count; ++i) {
    struct Pending pending = g_pending[i];
    int parts = 0;
    for (int p = 0; p < pending.count; ++p) {
      if (pending.parts[p].dir == dir) {
        free(pending.parts[p].name);
      } else {
        pending.parts[parts++] = pending.parts[p];
      }
    }
    pending.count = parts;
    if (parts > 0) g_pending[kept++] = pending;
  }
  g_pending_count = kept;
}

/* ---- power-cut states ---- */

/* Which pending operations a state has on disk: the first `applied` of them, but for `left_out`,
 * or (`alone` at least 0) that one only. */
struct Chosen {
  int applied;
  int left_out;
  int alone;
};

static int IsChosen(struct Chosen chosen, int i) {
  if (chosen.alone >= 0) return i == chosen.alone;
  return i < chosen.applied && i != chosen.left_out;
}

/* The entries folder `dir` has with the chosen pending operations on disk too. */
static struct Entry *EntriesWith(int dir, struct Chosen chosen) {
  struct Entry *list = NULL;
  for (struct Entry *entry = g_nodes[dir].entries; entry != NULL; entry = entry->next) {
    SetEntry(&list, entry->name, entry->node);
  }
  for (int i = 0; i < g_pending_count; ++i) {
    if (!IsChosen(chosen, i)) continue;
    for (int p = 0; p < g_pending[i].count; ++p) {
      if (g_pending[i].parts[p].dir == dir) SetEntry(&list, g_pending[i].parts[p].name, g_pending[i].parts[p].node);
    }
  }
  return list;
}

static void WriteState(int dir, const char *out, struct Chosen chosen, int depth) {
  if (depth > 64 || mkdir(out, 0755) != 0) return;
  struct Entry *list = EntriesWith(dir, chosen);
  for (struct Entry *entry = list; entry != NULL; entry = entry->next) {
    char child[PATH_MAX + NAME_MAX + 2];
    snprintf(child, sizeof child, "%s/%s", out, entry->name);
    const struct Node *node = &g_nodes[entry->node];
    if (node->is_dir) {
      WriteState(entry->node, child, chosen, depth + 1);
      continue;
    }
    const int fd = open(child, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) continue;
    if (node->size > 0 && write(fd, node->data, node->size) != (ssize_t)node->size) {
      fprintf(stderr, "crash_fs: cannot write the state %s\n", child);
    }
    close(fd);
  }
  FreeEntries(list);
}

/* The states a power cut after operation g_ops leaves, by model. */
static void WriteStates(void) {
  char out[PATH_MAX];
  snprintf(out, sizeof out, "%s/%06ld-strict", g_states, g_ops);
  WriteState(0, out, (struct Chosen){0, -1, -1}, 0);
  for (int applied = 0; applied <= g_pending_count; ++applied) {
    snprintf(out, sizeof out, "%s/%06ld-prefix-%d", g_states, g_ops, applied);
    WriteState(0, out, (struct Chosen){applied, -1, -1}, 0);
  }
  for (int i = 0; i < g_pending_count; ++i) {
    snprintf(out, sizeof out, "%s/%06ld-reorder-only-%d", g_states, g_ops, i);
    WriteState(0, out, (struct Chosen){0, -1, i}, 0);
    if (g_pending_count < 2) continue;
    snprintf(out, sizeof out, "%s/%06ld-reorder-without-%d", g_states, g_ops, i);
    WriteState(0, out, (struct Chosen){g_pending_count, i, -1}, 0);
  }
}

/* One more operation was done; a power cut may follow it. */
static void Counted(const char *op, const char *path, const char *path2) {
  ++g_ops;
  if (g_journal != NULL) {
    fprintf(g_journal, "%ld %s %s%s%s\n", g_ops, op, path, path2 ? " " : "", path2 ? path2 : "");
    fflush(g_journal);
  }
  if (g_states == NULL) return;
  /* After every operation, only where they differ from those after the one before: a write
   * that no sync followed changes nothing a power cut leaves. */
  if ((g_cut_every && g_changed) || g_ops == g_cut) {
    WriteStates();
    g_changed = 0;
  }
  if (!g_cut_every && g_ops == g_cut) g_dead = 1;
}

/* ---- the operations ---- */

static int Result(int r) { return r < 0 ? -errno : r; }

#define ENTER()                      \
  do {                               \
    if (g_delay > 0) usleep(g_delay); \
    if (g_dead) return -EIO;         \
  } while (0)

#define REAL(name, path) \
  char name[PATH_MAX];   \
  Real(name, path)

static void *Init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  (void)conn;
  cfg->use_ino = 1;
  cfg->hard_remove = 1; /* a removed open file goes, as on a disk, not to a hidden name */
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  return NULL;
}

static void Destroy(void *data) {
  (void)data;
  if (g_counts_file == NULL) return;
  FILE *file = fopen(g_counts_file, "w");
  if (file == NULL) return;
  fprintf(file, "ops %ld\nwrites %ld\nfsyncs %ld\nfsyncdirs %ld\n", g_ops, g_writes, g_fsyncs, g_fsyncdirs);
  fclose(file);
}

static int GetAttr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  ENTER();
  if (fi != NULL) return Result(fstat((int)fi->fh, st));
  REAL(p, path);
  return Result(lstat(p, st));
}

static int Access(const char *path, int mask) {
  ENTER();
  REAL(p, path);
  return Result(access(p, mask));
}

static int ReadLink(const char *path, char *buf, size_t size) {
  ENTER();
  REAL(p, path);
  const ssize_t n = readlink(p, buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

static int OpenDir(const char *path, struct fuse_file_info *fi) {
  ENTER();
  REAL(p, path);
  DIR *dir = opendir(p);
  if (dir == NULL) return -errno;
  fi->fh = (uint64_t)(uintptr_t)dir;
  return 0;
}

static int ReadDir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
                   enum fuse_readdir_flags flags) {
  (void)path;
  (void)offset;
  (void)flags;
  ENTER();
  DIR *dir = (DIR *)(uintptr_t)fi->fh;
  rewinddir(dir);
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = entry->d_ino;
    st.st_mode = (mode_t)(DTTOIF(entry->d_type));
    if (fill(buf, entry->d_name, &st, 0, 0)) break;
  }
  return 0;
}

static int ReleaseDir(const char *path, struct fuse_file_info *fi) {
  (void)path;
  closedir((DIR *)(uintptr_t)fi->fh);
  return 0;
}

static int FsyncDir(const char *path, int datasync, struct fuse_file_info *fi) {
  (void)datasync;
  ENTER();
  REAL(p, path);
  ++g_fsyncdirs;
  if (g_fsyncdirs == g_fsyncdir_fail_at) return -EIO;
  if (fsync(dirfd((DIR *)(uintptr_t)fi->fh)) != 0) return -errno;
  const int dir = NodeAt(path);
  if (dir >= 0) FolderSynced(dir, p);
  Counted("fsyncdir", path, NULL);
  return 0;
}

/* A new entry `path` that the call just made. */
static void Made(const char *path, int is_dir, const char *op) {
  REAL(p, path);
  struct stat st;
  if (lstat(p, &st) != 0) return;
  const int node = NewNode(is_dir);
  MapInode(st.st_ino, node);
  const char *name;
  const int parent = ParentOf(path, &name);
  AddPending(parent, name, node, -1, NULL, -1);
  Counted(op, path, NULL);
}

static int MkDir(const char *path, mode_t mode) {
  ENTER();
  REAL(p, path);
  if (mkdir(p, mode) != 0) return -errno;
  Made(path, 1, "mkdir");
  return 0;
}

static int MkNod(const char *path, mode_t mode, dev_t rdev) {
  ENTER();
  REAL(p, path);
  if (mknod(p, mode, rdev) != 0) return -errno;
  Made(path, 0, "mknod");
  return 0;
}

static int SymLink(const char *target, const char *path) {
  ENTER();
  REAL(p, path);
  if (symlink(target, p) != 0) return -errno;
  Made(path, 0, "symlink");
  return 0;
}

static int Removed(const char *path, int (*remove)(const char *), const char *op) {
  ENTER();
  REAL(p, path);
  const char *name;
  const int parent = ParentOf(path, &name);
  if (remove(p) != 0) return -errno;
  AddPending(parent, name, -1, -1, NULL, -1);
  Counted(op, path, NULL);
  return 0;
}

static int Unlink(const char *path) { return Removed(path, unlink, "unlink"); }
static int RmDir(const char *path) { return Removed(path, rmdir, "rmdir"); }

static int Rename(const char *from, const char *to, unsigned int flags) {
  ENTER();
  if (flags & RENAME_EXCHANGE) return -EINVAL;
  REAL(f, from);
  REAL(t, to);
  const int node = NodeAt(from);
  const char *from_name;
  const char *to_name;
  const int from_dir = ParentOf(from, &from_name);
  const int to_dir = ParentOf(to, &to_name);
  if (renameat2(AT_FDCWD, f, AT_FDCWD, t, flags) != 0) return -errno;
  AddPending(to_dir, to_name, node, from_dir, from_name, -1);
  Counted("rename", from, to);
  return 0;
}

static int Link(const char *from, const char *to) {
  ENTER();
  REAL(f, from);
  REAL(t, to);
  if (link(f, t) != 0) return -errno;
  const char *name;
  const int dir = ParentOf(to, &name);
  AddPending(dir, name, NodeAt(from), -1, NULL, -1);
  Counted("link", from, to);
  return 0;
}

static int ChMod(const char *path, mode_t mode, struct fuse_file_info *fi) {
  ENTER();
  int r;
  if (fi != NULL) {
    r = fchmod((int)fi->fh, mode);
  } else {
    REAL(p, path);
    r = chmod(p, mode);
  }
  if (r != 0) return -errno;
  Counted("chmod", path ? path : "?", NULL);
  return 0;
}

static int ChOwn(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi) {
  ENTER();
  int r;
  if (fi != NULL) {
    r = fchown((int)fi->fh, uid, gid);
  } else {
    REAL(p, path);
    r = lchown(p, uid, gid);
  }
  if (r != 0) return -errno;
  Counted("chown", path ? path : "?", NULL);
  return 0;
}

static int Truncate(const char *path, off_t size, struct fuse_file_info *fi) {
  ENTER();
  int r;
  if (fi != NULL) {
    r = ftruncate((int)fi->fh, size);
  } else {
    REAL(p, path);
    r = truncate(p, size);
  }
  if (r != 0) return -errno;
  Counted("truncate", path ? path : "?", NULL);
  return 0;
}

static int UTimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi) {
  ENTER();
  int r;
  if (fi != NULL) {
    r = futimens((int)fi->fh, tv);
  } else {
    REAL(p, path);
    r = utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW);
  }
  if (r != 0) return -errno;
  Counted("utimens", path ? path : "?", NULL);
  return 0;
}

static int Create(const char *path, mode_t mode, struct fuse_file_info *fi) {
  ENTER();
  REAL(p, path);
  struct stat before;
  const int existed = lstat(p, &before) == 0;
  const int fd = open(p, fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  if (!existed) Made(path, 0, "create");
  return 0;
}

static int Open(const char *path, struct fuse_file_info *fi) {
  ENTER();
  REAL(p, path);
  if (g_vanish_text != NULL && !g_vanished && strstr(path, g_vanish_text) != NULL) {
    /* Someone else removed it between the listing and this open. */
    g_vanished = 1;
    if (unlink(p) == 0) {
      const char *name;
      const int parent = ParentOf(path, &name);
      AddPending(parent, name, -1, -1, NULL, -1);
    }
    return -ENOENT;
  }
  const int fd = open(p, fi->flags);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Read(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
  ENTER();
  if (g_read_fail_text != NULL && strstr(path, g_read_fail_text) != NULL && offset <= g_read_fail_offset &&
      g_read_fail_offset < offset + (off_t)size) {
    return -EIO;
  }
  const ssize_t n = pread((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int Write(const char *path, const char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
  (void)path;
  ENTER();
  ++g_writes;
  if (g_writes == g_write_fail_at) return -g_write_fail_errno;
  const ssize_t n = pwrite((int)fi->fh, buf, size, offset);
  if (n < 0) return -errno;
  Counted("write", path ? path : "?", NULL);
  return (int)n;
}

static int StatFs(const char *path, struct statvfs *st) {
  ENTER();
  REAL(p, path);
  return Result(statvfs(p, st));
}

static int Release(const char *path, struct fuse_file_info *fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int Fsync(const char *path, int datasync, struct fuse_file_info *fi) {
  (void)path;
  ENTER();
  ++g_fsyncs;
  /* A failed flush may have dropped the data it was to write: nothing of it counts as synced. */
  if (g_fsyncs == g_fsync_fail_at) return -EIO;
  const int fd = (int)fi->fh;
  if ((datasync ? fdatasync(fd) : fsync(fd)) != 0) return -errno;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    const int node = NodeOfInode(st.st_ino);
    if (node >= 0) {
      g_changed = 1;
      /* Through a descriptor of its own: the caller's may be open for writing only. */
      char self[64];
      snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
      const int reader = open(self, O_RDONLY);
      if (reader >= 0) {
        ReadWhole(reader, &g_nodes[node].data, &g_nodes[node].size);
        close(reader);
      }
    }
  }
  Counted("fsync", path ? path : "?", NULL);
  return 0;
}

static int Fallocate(const char *path, int mode, off_t offset, off_t length, struct fuse_file_info *fi) {
  (void)path;
  ENTER();
  if (fallocate((int)fi->fh, mode, offset, length) != 0) return -errno;
  Counted("fallocate", path ? path : "?", NULL);
  return 0;
}

static off_t LSeek(const char *path, off_t off, int whence, struct fuse_file_info *fi) {
  (void)path;
  if (g_dead) return -EIO;
  const off_t r = lseek((int)fi->fh, off, whence);
  return r < 0 ? -errno : r;
}

static const struct fuse_operations kOperations = {
    .init = Init,
    .destroy = Destroy,
    .getattr = GetAttr,
    .access = Access,
    .readlink = ReadLink,
    .opendir = OpenDir,
    .readdir = ReadDir,
    .releasedir = ReleaseDir,
    .fsyncdir = FsyncDir,
    .mkdir = MkDir,
    .mknod = MkNod,
    .symlink = SymLink,
    .unlink = Unlink,
    .rmdir = RmDir,
    .rename = Rename,
    .link = Link,
    .chmod = ChMod,
    .chown = ChOwn,
    .truncate = Truncate,
    .utimens = UTimens,
    .create = Create,
    .open = Open,
    .read = Read,
    .write = Write,
    .statfs = StatFs,
    .release = Release,
    .fsync = Fsync,
    .fallocate = Fallocate,
    .lseek = LSeek,
};

static int ErrnoNamed(const char *text) {
  if (strcmp(text, "ENOSPC") == 0) return ENOSPC;
  if (strcmp(text, "EDQUOT") == 0) return EDQUOT;
  if (strcmp(text, "EIO") == 0) return EIO;
  return atoi(text);
}

/* SETTING=VALUE; 0 when the argument is none of the settings. */
static int Setting(const char *arg) {
  const char *value = strchr(arg, '=');
  if (value == NULL || arg[0] == '-') return 0;
  const size_t length = (size_t)(value - arg);
  ++value;
#define IS(name) (length == strlen(name) && strncmp(arg, name, length) == 0)
  if (IS("states")) {
    g_states = value;
  } else if (IS("cut")) {
    g_cut_every = strcmp(value, "all") == 0;
    g_cut = g_cut_every ? 0 : atol(value);
  } else if (IS("read_fail")) {
    const char *at = strrchr(value, '@');
    if (at == NULL) return 0;
    g_read_fail_text = strndup(value, (size_t)(at - value));
    g_read_fail_offset = atoll(at + 1);
  } else if (IS("write_fail")) {
    g_write_fail_at = atol(value);
    const char *colon = strchr(value, ':');
    if (colon != NULL) g_write_fail_errno = ErrnoNamed(colon + 1);
  } else if (IS("fsync_fail")) {
    g_fsync_fail_at = atol(value);
  } else if (IS("fsyncdir_fail")) {
    g_fsyncdir_fail_at = atol(value);
  } else if (IS("vanish")) {
    g_vanish_text = value;
  } else if (IS("delay_us")) {
    g_delay = (useconds_t)atol(value);
  } else if (IS("counts")) {
    g_counts_file = value;
  } else if (IS("journal")) {
    g_journal = fopen(value, "w");
    if (g_journal == NULL) return 0;
  } else {
    return 0;
  }
#undef IS
  return 1;
}

int main(int argc, char *argv[]) {
  if (argc < 3) {
    fprintf(stderr, "usage: crash_fs BACKING MOUNTPOINT [SETTING=VALUE ...] [FUSE OPTIONS ...]\n");
    return 2;
  }
  g_backing = realpath(argv[1], NULL);
  if (g_backing == NULL) {
    perror(argv[1]);
    return 2;
  }
  char **fuse_argv = calloc((size_t)argc + 3, sizeof *fuse_argv);
  int fuse_argc = 0;
  fuse_argv[fuse_argc++] = argv[0];
  fuse_argv[fuse_argc++] = argv[2];
  fuse_argv[fuse_argc++] = "-s";
  for (int i = 3; i < argc; ++i) {
    if (!Setting(argv[i])) fuse_argv[fuse_argc++] = argv[i];
  }
  if (g_cut >= 0 && g_states == NULL) {
    fprintf(stderr, "crash_fs: cut= needs states=DIR\n");
    return 2;
  }
  if (TakeAsOnDisk(g_backing) != 0) {
    fprintf(stderr, "crash_fs: cannot read %s\n", g_backing);
    return 2;
  }
  return fuse_main(fuse_argc, fuse_argv, &kOperations, NULL);
}
