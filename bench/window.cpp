// SPDX-License-Identifier: GPL-3.0-or-later
// What the window costs, for each way of putting a frame on it
// (PIXOR_RENDERER: accelerated, software, surface), on an X server of its
// own (Xvfb):
//   first frame: from the fork of the process to the first frame presented
//   peak RSS:    of the whole process (wait4), window 960 x 720
//   idle CPU:    the whole process while the screen stays the same
//   full-screen frame at 1920 x 1080 and 3840 x 2160 (the window made the
//                screen's size with xdotool): CPU time per frame
//                presented, of the process and of the X server, while the
//                screen changes every millisecond; and the frames a second
//                the window keeps up with (it looks every 16 ms).
// Each figure is the median of --runs runs (default 5), each run a process
// of its own. The scan-out's own rendering of the 320 x 200 screen is in
// every figure alike.
//
//   bench_window [--runs N] [--seconds S] [--renderers a,b,c]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "machine/core/machine.h"
#include "machine/host/window.h"
#include "machine/mouse_driver.h"
#include "machine/video.h"

namespace {

const uint16_t ARROW[32] = {0x1FFF, 0x07FF, 0x01FF, 0x007F, 0x001F, 0x0007, 0x0003, 0x0007,
                            0x007F, 0x007F, 0x0C3F, 0x1C3F, 0xBE1F, 0xFE1F, 0xFF0F, 0xFF9F,
                            0x0000, 0x6000, 0x7800, 0x7E00, 0x7F80, 0x7FE0, 0x7FF8, 0x7E00,
                            0x7B00, 0x7300, 0x6180, 0x4180, 0x00C0, 0x00C0, 0x0060, 0x0000};

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User + system time of another process, from /proc (clock ticks).
double process_cpu_seconds(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;
    char line[1024] = {};
    size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    const char *after_name = std::strrchr(line, ')');
    if (after_name == nullptr) return 0;
    // Fields after the name: state is field 3; utime and stime are 14, 15.
    unsigned long utime = 0, stime = 0;
    std::sscanf(after_name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                &stime);
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The child: one run, its figures as "name value" lines on standard output.
int child(const std::string &task, int64_t forked_ns, pid_t server, double seconds) {
    MachineConfig config;
    config.realtime = true;
    config.press_space_when_quiet = false;
    config.window = true;
    std::string error;
    if (!machine_boot(std::move(config), &error)) {
        std::fprintf(stderr, "bench_window: %s\n", error.c_str());
        return 1;
    }
    int64_t deadline = monotonic_ns() + 10'000'000'000;
    while (window_frames_shown() == 0 && monotonic_ns() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (window_frames_shown() == 0) {
        std::fputs("bench_window: no frame in 10 s\n", stderr);
        return 1;
    }
    std::printf("first_frame_ms %.2f\n", double(monotonic_ns() - forked_ns) / 1e6);
    // The whole screen: with no window manager on Xvfb, full screen would
    // not change the window's size, so the window is made the screen's size.
    if (task == "frames" && std::system("xdotool search --sync --name '^PIXOR$' windowmove 0 0 "
                                        "windowsize $(xdotool getdisplaygeometry)") != 0) {
        std::fputs("bench_window: xdotool could not size the window\n", stderr);
        return 1;
    }

    // PIXOR's screen as far as the window cares: mode 13h, four shades,
    // the pointer.
    bios_set_video_mode(VIDEO_MODE_13H);
    const uint8_t shades[12] = {63, 63, 63, 42, 42, 42, 21, 21, 21, 0, 0, 0};
    bios_set_dac_block(0, 4, shades);
    uint8_t *screen = video_segment_a000();
    for (int i = 0; i < VIDEO_WIDTH * VIDEO_HEIGHT; ++i) screen[i] = uint8_t((i % 320) / 80);
    mouse_driver_set_graphics_cursor(0, 0, ARROW);
    mouse_driver_show_pointer();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    uint64_t frames_before = window_frames_shown();
    double cpu_before = cpu_seconds(), server_before = process_cpu_seconds(server);
    int64_t start = monotonic_ns();
    int64_t length = int64_t(seconds * 1e9);
    // The main loop's idling: it polls the mouse driver, which sleeps
    // while there is no news, as PIXOR's main screen does.
    int16_t x, y;
    uint16_t buttons;
    for (int step = 0; monotonic_ns() - start < length; ++step) {
        mouse_driver_get_position(&buttons, &x, &y);
        // With "frames", a pixel changes at every poll: each look of the
        // window finds a new screen.
        if (task == "frames") screen[32160] = uint8_t(step & 3);
    }
    double wall = double(monotonic_ns() - start) / 1e9;
    double cpu = cpu_seconds() - cpu_before;
    double server_cpu = process_cpu_seconds(server) - server_before;
    double frames = double(window_frames_shown() - frames_before);
    if (task == "frames") {
        std::printf("frame_cpu_ms %.3f\n", frames > 0 ? 1000.0 * cpu / frames : 0.0);
        std::printf("frame_server_ms %.3f\n", frames > 0 ? 1000.0 * server_cpu / frames : 0.0);
        std::printf("fps %.1f\n", frames / wall);
    } else {
        std::printf("idle_cpu_percent %.3f\n", 100.0 * cpu / wall);
        std::printf("idle_frames %.0f\n", frames);
    }
    std::fflush(stdout);
    machine_shutdown();
    return 0;
}

struct Server {
    pid_t pid = -1;
    std::string display;
};

Server start_server(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    Server server;
    server.pid = fork();
    if (server.pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    ssize_t got = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (got <= 0) {
        std::fputs("bench_window: Xvfb did not start\n", stderr);
        std::exit(1);
    }
    server.display = ":" + std::string(number, size_t(got));
    while (!server.display.empty() && server.display.back() == '\n') server.display.pop_back();
    return server;
}

void stop_server(const Server &server) {
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
}

// One run in a process of its own; its figures, with peak_rss_mb.
std::map<std::string, double> run_child(const char *self, const std::string &task,
                                        const std::string &renderer, const Server &server,
                                        double seconds) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    int64_t forked = monotonic_ns();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("PIXOR_RENDERER", renderer.c_str(), 1);
        std::string forked_text = std::to_string(forked), server_text = std::to_string(server.pid),
                    seconds_text = std::to_string(seconds);
        execl(self, self, "--child", task.c_str(), forked_text.c_str(), server_text.c_str(),
              seconds_text.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        output.append(buffer, size_t(got));
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::map<std::string, double> figures;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return figures;
    char name[64];
    double value;
    for (const char *line = output.c_str(); std::sscanf(line, "%63s %lf", name, &value) == 2;) {
        figures[name] = value;
        line = std::strchr(line, '\n');
        if (line == nullptr) break;
        ++line;
    }
    figures["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    return figures;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of each figure over `runs` runs.
std::map<std::string, double> medians(const char *self, const std::string &task,
                                      const std::string &renderer, const Server &server, int runs,
                                      double seconds) {
    std::map<std::string, std::vector<double>> all;
    for (int run = 0; run < runs; ++run) {
        auto figures = run_child(self, task, renderer, server, seconds);
        if (figures.empty())
            std::fprintf(stderr, "bench_window: %s run failed\n", renderer.c_str());
        for (auto &[name, value] : figures) all[name].push_back(value);
    }
    std::map<std::string, double> result;
    for (auto &[name, values] : all) result[name] = median(values);
    return result;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::atoll(argv[3]), pid_t(std::atoi(argv[4])), std::atof(argv[5]));
    int runs = 5;
    double seconds = 3;
    std::vector<std::string> renderers = {"accelerated", "software", "surface"};
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--seconds") {
            seconds = std::max(0.5, std::atof(argv[i + 1]));
        } else if (option == "--renderers") {
            renderers.clear();
            std::string list = argv[i + 1];
            for (size_t at = 0; at <= list.size();) {
                size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at) renderers.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--seconds S] [--renderers a,b,c]\n",
                         argv[0]);
            return 2;
        }
    }
    const char *self = "/proc/self/exe";
    char path[4096] = {};
    ssize_t length = readlink(self, path, sizeof path - 1);
    if (length > 0) self = path;

    std::map<std::string, std::map<std::string, double>> window, full_hd, ultra_hd;
    Server server = start_server(1280, 1024);
    for (auto &renderer : renderers)
        window[renderer] = medians(self, "window", renderer, server, runs, seconds);
    stop_server(server);
    server = start_server(1920, 1080);
    for (auto &renderer : renderers)
        full_hd[renderer] = medians(self, "frames", renderer, server, runs, seconds);
    stop_server(server);
    server = start_server(3840, 2160);
    for (auto &renderer : renderers)
        ultra_hd[renderer] = medians(self, "frames", renderer, server, runs, seconds);
    stop_server(server);

    std::printf("medians of %d runs; a frame: CPU ms of the process + of the X server, fps\n",
                runs);
    std::printf("| renderer | first frame ms | peak RSS MB | idle CPU %% | 1920x1080 frame | "
                "3840x2160 frame | peak RSS MB at 3840x2160 |\n|---|---|---|---|---|---|---|\n");
    for (auto &renderer : renderers) {
        auto &w = window[renderer], &f = full_hd[renderer], &u = ultra_hd[renderer];
        std::printf("| %s | %.0f | %.1f | %.2f | %.2f + %.2f, %.0f fps | %.2f + %.2f, %.0f fps | "
                    "%.1f |\n",
                    renderer.c_str(), w["first_frame_ms"], w["peak_rss_mb"], w["idle_cpu_percent"],
                    f["frame_cpu_ms"], f["frame_server_ms"], f["fps"], u["frame_cpu_ms"],
                    u["frame_server_ms"], u["fps"], u["peak_rss_mb"]);
    }
    return 0;
}
