// Runs a program in which no new process can be made: fork, vfork, clone and
// clone3 fail with EAGAIN (a seccomp filter, which an unprivileged process
// may set once it asks for no new privileges; root included, unlike
// RLIMIT_NPROC, which root is above). For the cases that show that a test
// whose set-up cannot fork fails, and says so.
//   no_fork PROGRAM [ARGUMENT...]

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

sock_filter load_number() {
  return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: no_fork PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const unsigned denied[] = {
#ifdef __NR_fork
      __NR_fork,
#endif
#ifdef __NR_vfork
      __NR_vfork,
#endif
#ifdef __NR_clone3
      __NR_clone3,
#endif
      __NR_clone};
  std::vector<sock_filter> program{load_number()};
  for (unsigned number : denied) {
    // Equal: the next instruction, which fails the call; else skip it.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    std::perror("no_fork: seccomp");
    return 2;
  }
  execv(argv[1], argv + 1);
  std::perror("no_fork: execv");
  return 2;
}
