#include "progress.hpp"

#include <ctime>

#include "monotonic_clock.hpp"
#include "party.hpp"
#include "sweep.hpp"

namespace kexbench::bench {

namespace {

constexpr double kUpdateIntervalSeconds = 0.25;

// N public keys and N x (N - 1) derivations: N x N operations of about the same cost.
double run_work(int parties) { return static_cast<double>(parties) * parties; }

std::string minutes_and_seconds(double seconds) {
    const long whole = seconds > 0 ? static_cast<long>(seconds + 0.5) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

double sweep_work_done(int parties, int runs_done, const SweepPlan& plan) {
    double work = 0.0;
    for (const int count : plan.party_counts)
        if (count < parties) work += plan.runs * run_work(count);
    return work + runs_done * run_work(parties);
}

double sweep_work_total(const SweepPlan& plan) {
    return sweep_work_done(plan.last_count() + 1, 0, plan);
}

double estimate_seconds_left(double elapsed_seconds, double work_done, double work_total) {
    if (work_done <= 0.0) return -1.0;  // nothing to extrapolate from yet
    return elapsed_seconds * (work_total - work_done) / work_done;
}

std::string format_progress_line(int parties, int runs_done, double elapsed_seconds,
                                 double seconds_left, int runs_per_count) {
    return "kexbench: " + std::to_string(parties) + " parties, run " + std::to_string(runs_done) +
           "/" + std::to_string(runs_per_count) + ", " + minutes_and_seconds(elapsed_seconds) +
           " elapsed, " +
           (seconds_left < 0 ? std::string("estimating")
                             : "about " + minutes_and_seconds(seconds_left) + " left");
}

ProgressMeter progress_start(std::FILE* out, bool enabled, const SweepPlan& plan) {
    const double now = enabled ? monotonic_seconds() : 0.0;
    return {out, enabled, now, now, false, plan};
}

void progress_after_run(ProgressMeter& meter, int parties, int runs_done) {
    if (!meter.enabled) return;
    const double now = monotonic_seconds();
    if (now - meter.last_update_seconds < kUpdateIntervalSeconds) return;
    meter.last_update_seconds = now;
    const double elapsed = now - meter.start_seconds;
    const double left = estimate_seconds_left(
        elapsed, sweep_work_done(parties, runs_done, meter.plan), sweep_work_total(meter.plan));
    // \r returns to the line start, ESC[K erases what a longer previous line left behind.
    std::fprintf(meter.out, "\r%s\033[K",
                 format_progress_line(parties, runs_done, elapsed, left, meter.plan.runs).c_str());
    std::fflush(meter.out);
    meter.line_shown = true;
}

void progress_clear(ProgressMeter& meter) {
    if (!meter.line_shown) return;
    std::fputs("\r\033[K", meter.out);
    std::fflush(meter.out);
    meter.line_shown = false;
}

}  // namespace kexbench::bench
