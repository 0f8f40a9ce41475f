/* A passthrough file system that waits a set time in every operation, as a share over a network
 * does for each round trip: the bench for restoring many files at once (bench/run_latency.sh).
 *
 *   latency_fs SOURCE MOUNTPOINT DELAY_US [THREADS] [FUSE OPTIONS...]
 *
 * Every operation on MOUNTPOINT is done on SOURCE after sleeping DELAY_US microseconds. The
 * delay is per operation and operations of different callers wait at the same time, as round
 * trips to a server do: up to THREADS (default 64) requests are served at once, each thread with
 * its own /dev/fuse descriptor, and the threads stay (no start-up cost per burst). On exit it
 * prints how many operations of each kind it served (to stderr), to see what a program asks.
 * Only for benchmarks: it checks nothing a real file system would. */
#define FUSE_USE_VERSION 312
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

/* Request handlers add to a counter, sleep through Wait and then make the matching system call on
   SOURCE, turning a failure into the negative errno that FUSE expects. Those given a path first
   prefix it with g_source. Open and Create leave a real descriptor in fi->fh, which later calls on
   the open file use until Release closes it. main sets g_source and g_delay before the loop starts
   its threads, and they are only read after that; g_counts is what the threads change together,
   and Destroy prints it at the end. */
static const char *g_source;
static useconds_t g_delay;

/* The order must match kNames, which is indexed by these values; kKinds stays last because it
   sizes both arrays. */
enum {
  kGetAttr, kAccess, kReadLink, kReadDir, kMkDir, kUnlink, kRmDir, kSymLink, kRename, kLink, kChMod, kChOwn,
  kTruncate, kUTimens, kCreate, kOpen, kRead, kWrite, kStatFs, kRelease, kFSync, kLSeek, kOpenDir, kReleaseDir, kKinds
};
static const char *const kNames[kKinds] = {
    "getattr", "access", "readlink", "readdir", "mkdir",    "unlink", "rmdir", "symlink", "rename", "link",  "chmod",
    "chown",   "truncate", "utimens", "create", "open", "read",  "write",   "statfs", "release", "fsync", "lseek",
    "opendir", "releasedir"};
static unsigned long g_counts[kKinds];

/* Handlers run on many threads, so a plain increment could lose counts. Relaxed order is enough,
   as no other data depends on a counter. */
static void Count(int kind) { __atomic_add_fetch(&g_counts[kind], 1, __ATOMIC_RELAXED); }

static void Wait(void) {
  if (g_delay > 0) usleep(g_delay);
}

/* FUSE paths start with a slash, so none is added: /srv/data and /a/b give /srv/data/a/b. */
static void Real(char out[PATH_MAX], const char *path) { snprintf(out, PATH_MAX, "%s%s", g_source, path); }

/* Declares the named buffer in the caller's scope and then sleeps. It expands to several
   statements, so it cannot be the body of an if without braces. */
#define REAL(name, path) \
  char name[PATH_MAX];   \
  Real(name, path);      \
  Wait()

/* Must take the system call's result directly, before anything else can change errno. A missing
   file (ENOENT, 2) becomes -2, while results from 0 up, such as byte counts, pass unchanged. */
static int Result(int r) { return r < 0 ? -errno : r; }

static void *Init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  (void)conn;
  cfg->use_ino = 1;
  /* With zero timeouts the kernel does not keep names, attributes or failed lookups, so repeated
     lookups come back here and pay the delay again. */
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  return NULL;
}

static int GetAttr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  Count(kGetAttr);
  Wait();
  /* An open file is asked through its descriptor, which still works after a rename or unlink. */
  if (fi != NULL) return Result(fstat((int)fi->fh, st));
  REAL(p, path);
  return Result(lstat(p, st));
}

static int Access(const char *path, int mask) {
  Count(kAccess);
  REAL(p, path);
  return Result(access(p, mask));
}

static int ReadLink(const char *path, char *buf, size_t size) {
  Count(kReadLink);
  REAL(p, path);
  /* readlink writes no terminator, so one byte is held back for it. FUSE wants 0 here, not the
     length. */
  const ssize_t n = readlink(p, buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

/* Opens and lists the directory afresh, since OpenDir keeps no handle. Passing offset 0 to fill
   makes libfuse collect the whole listing in one call, so the incoming offset is not needed. */
static int ReadDir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
                   enum fuse_readdir_flags flags) {
  Count(kReadDir);
  (void)offset;
  (void)fi;
  (void)flags;
  REAL(p, path);
  DIR *dir = opendir(p);
  if (dir == NULL) return -errno;
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = entry->d_ino;
    /* Only the inode and the type bits are known here: DT_REG (8) becomes S_IFREG (octal 100000),
       with no permission bits. */
    st.st_mode = (mode_t)(DTTOIF(entry->d_type));
    if (fill(buf, entry->d_name, &st, 0, 0)) break;
  }
  closedir(dir);
  return 0;
}

static int MkDir(const char *path, mode_t mode) {
  Count(kMkDir);
  REAL(p, path);
  return Result(mkdir(p, mode));
}
static int Unlink(const char *path) {
  Count(kUnlink);
  REAL(p, path);
  return Result(unlink(p));
}
static int RmDir(const char *path) {
  Count(kRmDir);
  REAL(p, path);
  return Result(rmdir(p));
}
/* The text of the link is stored as given; only the place of the new link is moved below g_source. */
static int SymLink(const char *from, const char *to) {
  Count(kSymLink);
  REAL(p, to);
  return Result(symlink(from, p));
}
static int Rename(const char *from, const char *to, unsigned int flags) {
  Count(kRename);
  REAL(a, from);
  char b[PATH_MAX];
  /* Real, not REAL, as the delay has already been spent on the first path. */
  Real(b, to);
  /* The flags are passed on so that requests such as RENAME_NOREPLACE keep their meaning. */
  return Result((int)renameat2(AT_FDCWD, a, AT_FDCWD, b, flags));
}
static int Link(const char *from, const char *to) {
  Count(kLink);
  REAL(a, from);
  char b[PATH_MAX];
  Real(b, to);
  return Result(link(a, b));
}
static int ChMod(const char *path, mode_t mode, struct fuse_file_info *fi) {
  Count(kChMod);
  Wait();
  if (fi != NULL) return Result(fchmod((int)fi->fh, mode));
  char p[PATH_MAX];
  Real(p, path);
  return Result(chmod(p, mode));
}
static int ChOwn(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi) {
  Count(kChOwn);
  Wait();
  if (fi != NULL) return Result(fchown((int)fi->fh, uid, gid));
  char p[PATH_MAX];
  Real(p, path);
  /* Changes the owner of a symbolic link itself, not of its target. */
  return Result(lchown(p, uid, gid));
}
static int Truncate(const char *path, off_t size, struct fuse_file_info *fi) {
  Count(kTruncate);
  Wait();
  if (fi != NULL) return Result(ftruncate((int)fi->fh, size));
  char p[PATH_MAX];
  Real(p, path);
  return Result(truncate(p, size));
}
static int UTimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi) {
  Count(kUTimens);
  Wait();
  if (fi != NULL) return Result(futimens((int)fi->fh, tv));
  char p[PATH_MAX];
  Real(p, path);
  return Result(utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW));
}
static int Create(const char *path, mode_t mode, struct fuse_file_info *fi) {
  Count(kCreate);
  REAL(p, path);
  const int fd = open(p, fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}
static int Open(const char *path, struct fuse_file_info *fi) {
  Count(kOpen);
  REAL(p, path);
  const int fd = open(p, fi->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}
static int Read(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
  Count(kRead);
  (void)path;
  Wait();
  /* The offset travels with the call, so threads sharing a descriptor do not move each other's
     position. */
  return Result((int)pread((int)fi->fh, buf, size, offset));
}
static int Write(const char *path, const char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
  Count(kWrite);
  (void)path;
  Wait();
  return Result((int)pwrite((int)fi->fh, buf, size, offset));
}
static int StatFs(const char *path, struct statvfs *st) {
  Count(kStatFs);
  REAL(p, path);
  return Result(statvfs(p, st));
}
/* FUSE calls this once per successful open or create, after the last use of the handle, so the
   descriptor is closed here and not at each close by a program. */
static int Release(const char *path, struct fuse_file_info *fi) {
  Count(kRelease);
  (void)path;
  Wait();
  close((int)fi->fh);
  return 0;
}
static int FSync(const char *path, int datasync, struct fuse_file_info *fi) {
  Count(kFSync);
  (void)path;
  Wait();
  return Result(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}
static off_t LSeek(const char *path, off_t off, int whence, struct fuse_file_info *fi) {
  Count(kLSeek);
  (void)path;
  Wait();
  /* Result returns an int, which cannot hold an offset such as 3 GiB (3221225472), so the error is
     converted here in off_t. */
  const off_t r = lseek((int)fi->fh, off, whence);
  return r < 0 ? -errno : r;
}

/* Only checks that the path is a directory. Nothing is stored in fi->fh, which is why ReleaseDir
   has nothing to close. */
static int OpenDir(const char *path, struct fuse_file_info *fi) {
  (void)fi;
  Count(kOpenDir);
  REAL(p, path);
  struct stat st;
  if (lstat(p, &st) != 0) return -errno;
  return S_ISDIR(st.st_mode) ? 0 : -ENOTDIR;
}
static int ReleaseDir(const char *path, struct fuse_file_info *fi) {
  (void)path;
  (void)fi;
  Count(kReleaseDir);
  Wait();
  return 0;
}

static void Destroy(void *data) {
  (void)data;
  for (int i = 0; i < kKinds; ++i) {
    if (g_counts[i] != 0) fprintf(stderr, "latency_fs: %s %lu\n", kNames[i], g_counts[i]);
  }
}

static const struct fuse_operations kOperations = {
    .init = Init,
    .getattr = GetAttr,
    .access = Access,
    .readlink = ReadLink,
    .readdir = ReadDir,
    .mkdir = MkDir,
    .symlink = SymLink,
    .unlink = Unlink,
    .rmdir = RmDir,
    .rename = Rename,
    .link = Link,
    .chmod = ChMod,
    .chown = ChOwn,
    .truncate = Truncate,
    .utimens = UTimens,
    .open = Open,
    .create = Create,
    .read = Read,
    .write = Write,
    .statfs = StatFs,
    .release = Release,
    .fsync = FSync,
    .lseek = LSeek,
    .opendir = OpenDir,
    .releasedir = ReleaseDir,
    .destroy = Destroy,
};

int main(int argc, char *argv[]) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s SOURCE MOUNTPOINT DELAY_US [THREADS] [FUSE OPTIONS...]\n", argv[0]);
    return 2;
  }
  /* Static because g_source points to it for the whole run. The path must be absolute, as
     fuse_daemonize changes the working directory to the root. */
  static char source[PATH_MAX];
  if (realpath(argv[1], source) == NULL) {
    perror(argv[1]);
    return 1;
  }
  g_source = source;
  g_delay = (useconds_t)strtoul(argv[3], NULL, 10);
  int first_option = 4;
  unsigned threads = 64;
  /* The fourth argument is a thread count unless it starts with a dash: "500 8 -f" gives 8 threads
     and options from index 5, "500 -f" keeps 64 and starts at index 4. */
  if (argc > 4 && argv[4][0] != '-') {
    threads = (unsigned)strtoul(argv[4], NULL, 10);
    first_option = 5;
  }
  char *options[64];
  int count = 0;
  /* libfuse parses this like a command line: program name first, then the mount point. The bound
     of 62 keeps room for the closing NULL. */
  options[count++] = argv[0];
  options[count++] = argv[2];
  for (int i = first_option; i < argc && count < 62; ++i) options[count++] = argv[i];
  options[count] = NULL;

  struct fuse_args args = FUSE_ARGS_INIT(count, options);
  struct fuse_cmdline_opts opts;
  if (fuse_parse_cmdline(&args, &opts) != 0 || opts.mountpoint == NULL) return 2;
  struct fuse *fuse = fuse_new(&args, &kOperations, sizeof kOperations, NULL);
  if (fuse == NULL) return 1;
  /* Stays 1 unless the loop ends without error, so a failed mount or signal set-up falls through
     to the clean-up with a failing status. */
  int result = 1;
  if (fuse_mount(fuse, opts.mountpoint) == 0) {
    if (fuse_set_signal_handlers(fuse_get_session(fuse)) == 0) {
      /* Comes after the mount, so the starting shell gets control back only once the mount exists,
         and before the loop, since a fork would not carry threads over. In the background stderr
         goes to /dev/null, so seeing the counts takes -f. */
      fuse_daemonize(opts.foreground);
      /* The threads stay once started (as many idle as may run), so a burst of requests after a
       * quiet spell does not wait for threads to be made; each reads its own descriptor. */
      struct fuse_loop_config *config = fuse_loop_cfg_create();
      fuse_loop_cfg_set_clone_fd(config, 1);
      fuse_loop_cfg_set_max_threads(config, threads);
      fuse_loop_cfg_set_idle_threads(config, threads);
      result = fuse_loop_mt(fuse, config) == 0 ? 0 : 1;
      fuse_loop_cfg_destroy(config);
      fuse_remove_signal_handlers(fuse_get_session(fuse));
    }
    fuse_unmount(fuse);
  }
  fuse_destroy(fuse);
  /* fuse_parse_cmdline allocated this string and leaves it to the caller to free. */
  free(opts.mountpoint);
  fuse_opt_free_args(&args);
  return result;
}
