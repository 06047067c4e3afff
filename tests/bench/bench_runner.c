// SPDX-License-Identifier: MIT
// The one harness of the benchmarks. It runs each row's command once a
// round, the rows' order turning round by round, and times each run from
// just before posix_spawn to just after wait4: no shell and no fork fall in
// the span, and the runner itself is pinned to one processor (its children
// with it). Outside the span it runs a command before each run (--before,
// which must succeed; a row may have its own), reads the run's standard
// output from a memory file, checks the run's outcome and runs the row's
// own check. A round counts only when every run of it was right; the table
// gives, per row, the median time and peak resident memory (wait4's
// account) and the medians of the per-round ratios to the floor row and to
// each peer row, in Markdown. It ends with status 1 when any run was
// wrong, 2 on a usage error.
//
// With --control the calling script does its own steps outside the span,
// with its shell functions: before each run the runner writes
// "before NAME" on descriptor 3, and after the run's own checks
// "check STATUS NAME", one line each, and reads one line of answer on
// standard input; any answer but "ok" fails the round.
//
//   bench_runner [--rounds N] [--warmup N] [--cpu N|none] [--timeout SECONDS]
//                [--title TEXT] [--before ARGV... ;] [--control] ROW...
//   ROW: --row NAME [--floor|--peer] [--env NAME=VALUE]... [--before ARGV... ;]
//        [--status N] [--stdout-empty]
//        [--stdout-pids "PID..."] [--stdout-has TEXT]... [--stdout-count TEXT N]
//        [--check ARGV... ;] --run ARGV... ;
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "bench_stats.h"

extern char** environ;

enum role { subject, floor_row, peer };
enum { most_rows = 16, most_texts = 8, most_pids = 256, most_failures_shown = 3 };

struct row {
    const char* name;
    enum role role;
    char** run;          // ends with NULL, its program resolved on PATH
    char** check;        // NULL when there is none
    char** before;       // the row's own command before each run, else the common one
    char** environment;  // the runner's, with the row's --env in place
    int status;
    bool stdout_empty;
    bool pids_given;
    long pids[most_pids];
    size_t pid_count;
    const char* has[most_texts];
    size_t has_count;
    const char* count_text;
    size_t count_expected;
    size_t wrong;
    size_t failures_shown;
};

static struct row rows[most_rows];
static size_t row_count;
static char** before_each;
static long rounds = 100, warmup = 1, timeout_seconds = 30;
static const char* title;
static int cpu = -2;  // -2: the last processor allowed, -1: not pinned
static int stdout_file = -1, stderr_file = -1, null_file = -1;
static volatile pid_t running_child;
static bool controlled;

static void usage(const char* why) {
    fprintf(stderr, "bench_runner: %s\n", why);
    exit(2);
}

// The program of a command, looked up on PATH once, before any timing.
static char* resolved(const char* program) {
    if (strchr(program, '/')) return strdup(program);
    const char* path = getenv("PATH");
    if (!path) path = "/usr/bin:/bin";
    for (const char* start = path;; ++start) {
        const char* end = strchrnul(start, ':');
        char* candidate = NULL;
        if (asprintf(&candidate, "%.*s/%s", (int)(end - start), start, program) < 0) usage("out of memory");
        if (access(candidate, X_OK) == 0) return candidate;
        free(candidate);
        if (!*end) break;
        start = end;
    }
    fprintf(stderr, "bench_runner: %s is not on PATH\n", program);
    exit(2);
}

// The words up to a lone ";" as a command; *at moves past it.
static char** command_at(char** argv, int argc, int* at) {
    const int start = *at;
    while (*at < argc && strcmp(argv[*at], ";") != 0) ++*at;
    if (*at == argc || *at == start) usage("a command needs its words and a closing ';'");
    char** words = calloc((size_t)(*at - start + 1), sizeof *words);
    for (int i = start; i < *at; ++i) words[i - start] = argv[i];
    words[0] = resolved(words[0]);
    return words;
}

// A copy of `environment` with NAME=VALUE set.
static char** with_variable(char** environment, char* assignment) {
    const size_t name = (size_t)(strchr(assignment, '=') - assignment) + 1;
    size_t count = 0;
    while (environment[count]) ++count;
    char** copy = calloc(count + 2, sizeof *copy);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
        if (strncmp(environment[i], assignment, name) != 0) copy[kept++] = environment[i];
    copy[kept] = assignment;
    return copy;
}

static long number(const char* text) {
    char* end = NULL;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno || !*text || *end) usage("not a number");
    return value;
}

static void parse(int argc, char** argv) {
    struct row* row = NULL;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool has_value = i + 1 < argc;
        if (!strcmp(option, "--row") && has_value) {
            if (row && !row->run) usage("a row without --run");
            if (row_count == most_rows) usage("too many rows");
            row = &rows[row_count++];
            row->name = argv[++i];
        } else if (!strcmp(option, "--rounds") && has_value) {
            rounds = number(argv[++i]);
        } else if (!strcmp(option, "--warmup") && has_value) {
            warmup = number(argv[++i]);
        } else if (!strcmp(option, "--timeout") && has_value) {
            timeout_seconds = number(argv[++i]);
        } else if (!strcmp(option, "--cpu") && has_value) {
            ++i;
            cpu = strcmp(argv[i], "none") ? (int)number(argv[i]) : -1;
        } else if (!strcmp(option, "--title") && has_value) {
            title = argv[++i];
        } else if (!strcmp(option, "--control")) {
            controlled = true;
        } else if (!strcmp(option, "--before") && has_value) {
            ++i;
            *(row ? &row->before : &before_each) = command_at(argv, argc, &i);
        } else if (!row) {
            usage("an option that only a row takes, before any --row");
        } else if (!strcmp(option, "--floor")) {
            for (size_t r = 0; r + 1 < row_count; ++r)
                if (rows[r].role == floor_row) usage("one floor row at most");
            row->role = floor_row;
        } else if (!strcmp(option, "--env") && has_value && strchr(argv[i + 1], '=')) {
            row->environment = with_variable(row->environment ? row->environment : environ, argv[++i]);
        } else if (!strcmp(option, "--peer")) {
            row->role = peer;
        } else if (!strcmp(option, "--status") && has_value) {
            row->status = (int)number(argv[++i]);
        } else if (!strcmp(option, "--stdout-empty")) {
            row->stdout_empty = true;
        } else if (!strcmp(option, "--stdout-pids") && has_value) {
            row->pids_given = true;
            char* list = strdup(argv[++i]);
            for (char* word = strtok(list, " "); word; word = strtok(NULL, " ")) {
                if (row->pid_count == most_pids) usage("too many pids");
                row->pids[row->pid_count++] = number(word);
            }
        } else if (!strcmp(option, "--stdout-has") && has_value) {
            if (row->has_count == most_texts) usage("too many --stdout-has");
            row->has[row->has_count++] = argv[++i];
        } else if (!strcmp(option, "--stdout-count") && i + 2 < argc) {
            row->count_text = argv[++i];
            row->count_expected = (size_t)number(argv[++i]);
        } else if (!strcmp(option, "--check") && has_value) {
            ++i;
            row->check = command_at(argv, argc, &i);
        } else if (!strcmp(option, "--run") && has_value) {
            ++i;
            row->run = command_at(argv, argc, &i);
        } else {
            usage("unknown option or missing value");
        }
    }
    if (!row_count || !rows[row_count - 1].run) usage("no rows, or a row without --run");
    if (rounds < 1 || warmup < 0 || timeout_seconds < 1) usage("rounds, warm-up or timeout out of range");
}

static void pin(void) {
    cpu_set_t allowed;
    if (cpu == -1 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    if (cpu == -2)
        for (int c = CPU_SETSIZE - 1; c >= 0; --c)
            if (CPU_ISSET(c, &allowed)) {
                cpu = c;
                break;
            }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) usage("cannot pin to that processor");
}

static void on_alarm(int signal_number) {
    (void)signal_number;
    if (running_child > 0) kill(running_child, SIGKILL);
}

static void rewind_file(int fd) {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) usage("cannot reset a memory file");
}

struct run_result {
    int status;  // the exit status, or 128 + the signal
    bool spawned;
    double milliseconds;
    long peak_kib;
};

// One run of `words`, its standard output in stdout_file, timed around its
// spawn and wait only.
static struct run_result run_once(char** words, char** environment, int output) {
    struct run_result result = {0};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, null_file, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output == null_file ? null_file : stderr_file, 2);
    // The runner's own peak so far is not the child's: a child spawned with
    // a shared address space inherits its parent's peak when it executes.
    // Writing 5 to clear_refs resets it to what is resident now.
    const int clear = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (clear >= 0) {
        const ssize_t written = write(clear, "5", 1);
        (void)written;
        close(clear);
    }
    alarm((unsigned)timeout_seconds);

    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    const int spawn_error = posix_spawn(&child, words[0], &actions, NULL, words, environment);
    int status = 0;
    struct rusage usage_of_child;
    if (spawn_error == 0) {
        running_child = child;
        while (wait4(child, &status, 0, &usage_of_child) < 0 && errno == EINTR) {
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);

    alarm(0);
    running_child = 0;
    posix_spawn_file_actions_destroy(&actions);
    result.spawned = spawn_error == 0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.milliseconds = (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) / 1e6;
    result.peak_kib = usage_of_child.ru_maxrss;
    return result;
}

// The bytes of a memory file, mapped for the check and unmapped after, so
// that the runner's own resident memory stays small.
struct output {
    const char* bytes;
    size_t size;
};
static struct output map_output(int fd) {
    struct stat facts;
    if (fstat(fd, &facts) != 0 || facts.st_size == 0) return (struct output){"", 0};
    void* bytes = mmap(NULL, (size_t)facts.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return (struct output){NULL, 0};
    return (struct output){bytes, (size_t)facts.st_size};
}
static void unmap_output(struct output out) {
    if (out.size) munmap((void*)out.bytes, out.size);
}

// What is wrong with the run's standard output, or NULL.
static const char* stdout_fault(const struct row* row, struct output out) {
    if (!out.bytes) return "its output could not be read";
    if (row->stdout_empty && out.size) return "it printed something";
    if (row->pids_given && !bench_pids_match(out.bytes, out.size, row->pids, row->pid_count))
        return "its output does not name exactly the expected pids";
    for (size_t i = 0; i < row->has_count; ++i)
        if (!bench_occurrences(out.bytes, out.size, row->has[i])) return "its output lacks an expected text";
    if (row->count_text && bench_occurrences(out.bytes, out.size, row->count_text) != row->count_expected)
        return "its output has the counted text a wrong number of times";
    return NULL;
}

static void report_wrong(struct row* row, long round, const char* why, int status, struct output err) {
    ++row->wrong;
    if (row->failures_shown++ >= most_failures_shown) return;
    if (round < 0)
        fprintf(stderr, "bench_runner: %s, warm-up: %s (status %d)", row->name, why, status);
    else
        fprintf(stderr, "bench_runner: %s, round %ld: %s (status %d)", row->name, round + 1, why, status);
    if (err.bytes && err.size) fprintf(stderr, "; it said: %.*s", (int)(err.size > 300 ? 300 : err.size), err.bytes);
    fputc('\n', stderr);
}

// Asks the calling script to do STEP for ROW; whether it answered ok.
static bool script_step(const char* step, const struct row* row, int status) {
    if (!controlled) return true;
    if (!strcmp(step, "before"))
        dprintf(3, "before %s\n", row->name);
    else
        dprintf(3, "check %d %s\n", status, row->name);
    char answer[64];
    size_t size = 0;
    for (char c; read(0, &c, 1) == 1 && c != '\n';)
        if (size + 1 < sizeof answer) answer[size++] = c;
    answer[size] = '\0';
    return !strcmp(answer, "ok");
}

// One checked run of ROW; its time, or NaN when anything about it was wrong.
static double checked_run(struct row* row, long round, long* peak_kib) {
    char** before_run = row->before ? row->before : before_each;
    char** environment = row->environment ? row->environment : environ;
    if (before_run) {
        const struct run_result before = run_once(before_run, environment, null_file);
        if (!before.spawned || before.status != 0) {
            report_wrong(row, round, "the command before it failed", before.status, (struct output){"", 0});
            return NAN;
        }
    }
    if (!script_step("before", row, 0)) {
        report_wrong(row, round, "the script's step before it failed", 0, (struct output){"", 0});
        return NAN;
    }
    rewind_file(stdout_file);
    rewind_file(stderr_file);
    const struct run_result run = run_once(row->run, environment, stdout_file);
    const struct output out = map_output(stdout_file);
    const struct output err = map_output(stderr_file);
    const char* fault = !run.spawned                ? "it could not be started"
                        : run.status != row->status ? "its exit status is not the expected one"
                                                    : stdout_fault(row, out);
    if (!fault && row->check) {
        const struct run_result check = run_once(row->check, environment, null_file);
        if (!check.spawned || check.status != 0) fault = "its check failed";
    }
    if (!fault && !script_step("check", row, run.status)) fault = "the script's check failed";
    if (fault) report_wrong(row, round, fault, run.status, err);
    unmap_output(out);
    unmap_output(err);
    *peak_kib = run.peak_kib;
    return fault ? NAN : run.milliseconds;
}

static long own_resident_kib(void) {
    FILE* status = fopen("/proc/self/status", "re");
    char line[256];
    long kib = -1;
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmRSS: %ld", &kib) == 1) break;
    if (status) fclose(status);
    return kib;
}

static void print_table(const double* times, const double* peaks, const bool* counted, size_t kept) {
    size_t references[most_rows], reference_count = 0;
    for (size_t r = 0; r < row_count; ++r)
        if (rows[r].role == floor_row) references[reference_count++] = r;
    for (size_t r = 0; r < row_count; ++r)
        if (rows[r].role == peer) references[reference_count++] = r;

    if (title) printf("%s\n\n", title);
    printf("| | ms |");
    for (size_t k = 0; k < reference_count; ++k) printf(" × %s |", rows[references[k]].name);
    printf(" peak RSS KiB | wrong |\n|---|---:|");
    for (size_t k = 0; k < reference_count; ++k) printf("---:|");
    printf("---:|---:|\n");
    double* column = malloc((size_t)rounds * sizeof *column);
    for (size_t r = 0; r < row_count; ++r) {
        size_t n = 0;
        for (long round = 0; round < rounds; ++round)
            if (counted[round]) column[n++] = times[(size_t)round * row_count + r];
        printf("| %s | %.2f |", rows[r].name, bench_median(column, n));
        for (size_t k = 0; k < reference_count; ++k)
            printf(" %.2f |", bench_ratio_median(times, counted, (size_t)rounds, row_count, r, references[k]));
        n = 0;
        for (long round = 0; round < rounds; ++round) column[n++] = peaks[(size_t)round * row_count + r];
        printf(" %.0f | %zu |\n", bench_median(column, n), rows[r].wrong);
    }
    free(column);
    printf("\n%zu of %ld rounds counted (every run right), order turning each round, ", kept, rounds);
    if (cpu >= 0)
        printf("pinned to processor %d; ", cpu);
    else
        printf("not pinned; ");
    printf("medians, ratios per round. The runner's own resident memory, %ld KiB, is a floor to the RSS column.\n",
           own_resident_kib());
}

int main(int argc, char** argv) {
    parse(argc, argv);
    if (controlled && fcntl(3, F_SETFD, FD_CLOEXEC) != 0) usage("--control needs descriptor 3 open");
    pin();
    stdout_file = memfd_create("bench-stdout", MFD_CLOEXEC);
    stderr_file = memfd_create("bench-stderr", MFD_CLOEXEC);
    null_file = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (stdout_file < 0 || stderr_file < 0 || null_file < 0) usage("cannot open the runs' files");
    struct sigaction alarm_action = {.sa_handler = on_alarm, .sa_flags = SA_RESTART};
    sigaction(SIGALRM, &alarm_action, NULL);

    const size_t cells = (size_t)rounds * row_count;
    double* times = calloc(cells, sizeof *times);
    double* peaks = calloc(cells, sizeof *peaks);
    bool* counted = calloc((size_t)rounds, sizeof *counted);
    if (!times || !peaks || !counted) usage("out of memory");
    size_t kept = 0;
    for (long round = -warmup; round < rounds; ++round) {
        bool right = true;
        for (size_t k = 0; k < row_count; ++k) {
            const size_t r = ((size_t)(round + warmup) + k) % row_count;
            long peak = 0;
            const double milliseconds = checked_run(&rows[r], round, &peak);
            right = right && !isnan(milliseconds);
            if (round >= 0) {
                times[(size_t)round * row_count + r] = milliseconds;
                peaks[(size_t)round * row_count + r] = (double)peak;
            }
        }
        if (round >= 0 && right) {
            counted[round] = true;
            ++kept;
        }
    }
    print_table(times, peaks, counted, kept);
    free(times);
    free(peaks);
    free(counted);
    for (size_t r = 0; r < row_count; ++r)
        if (rows[r].wrong) return 1;
    return 0;
}
