// Runs a program as a process of its own and tells the bench that started it the program's
// peak resident memory. A bench starts its processes with posix_spawn, whose new process
// shares the bench's memory until it runs the program: the system then keeps the bench's
// resident size as that process's peak, whatever the program itself uses. This small process
// is started so instead, and forks the program from its own few pages, so that the peak
// wait4 gives for the program is the program's (the floor is this process's size, about
// 1 MB).
//
// Usage: bench_peakspawn RESULT-FD PROGRAM [ARGS...]
// Writes the program's peak in kB, as decimal text, to RESULT-FD and exits with the
// program's status (128 + the signal when a signal ended it, 127 when it could not be run).

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 127;
    const int resultFd = std::atoi(argv[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(resultFd);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 127;
    dprintf(resultFd, "%ld", usage.ru_maxrss);
    close(resultFd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
