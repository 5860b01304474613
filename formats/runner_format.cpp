#include "runner_format.hpp"

#include <algorithm>

namespace kexbench::formats {

bool known_schedule(std::string_view schedule) {
    return std::find(kRunnerSchedules.begin(), kRunnerSchedules.end(), schedule) !=
           kRunnerSchedules.end();
}

namespace {

// "a, b, c" as labels, or why not.
std::vector<std::string> parse_sides(std::string_view value, const std::string& where,
                                     std::vector<std::string>& problems) {
    std::vector<std::string> sides;
    for (;;) {
        const std::size_t comma = value.find(", ");
        const std::string label(value.substr(0, comma));
        if (label.empty() || label == "." || label == ".." || label == kIncompleteFolder ||
            label.find_first_of("/, ") != std::string::npos) {
            problems.push_back(where + "sides: '" + label +
                               "' cannot be a side's folder; the line is ignored");
            return {};
        }
        if (std::find(sides.begin(), sides.end(), label) != sides.end()) {
            problems.push_back(where + "sides: names '" + label + "' twice; the line is ignored");
            return {};
        }
        sides.push_back(label);
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 2);
    }
    if (sides.size() < 2) {
        problems.push_back(where +
                           "sides: names one side, a ring has two or more; the line is "
                           "ignored");
        return {};
    }
    return sides;
}

}  // namespace

RunnerFields parse_runner_text(std::string_view text) {
    RunnerFields fields;
    std::size_t schedule_line = 0, first_line = 0, sides_line = 0, line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t separator = line.find(": ");
        if (separator == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, separator);
        const std::string value(line.substr(separator + 2));
        const std::string where = "line " + std::to_string(line_number) + ": ";
        if (key == kRunnerScheduleKey) {
            if (fields.schedule) {
                fields.problems.push_back(where + "a second schedule: line ('" + value +
                                          "'); the one on line " + std::to_string(schedule_line) +
                                          " ('" + *fields.schedule + "') counts");
                continue;
            }
            fields.schedule = value;
            schedule_line = line_number;
            if (!known_schedule(value))
                fields.problems.push_back(where + "schedule '" + value +
                                          "' is none of lockstep, duet, alternating, single");
        } else if (key == kRunnerFirstKey) {
            if (fields.first) {
                fields.problems.push_back(where + "a second first: line ('" + value +
                                          "'); the one on line " + std::to_string(first_line) +
                                          " counts");
                continue;
            }
            fields.first = value;
            first_line = line_number;
        } else if (key == kRunnerSidesKey) {
            if (sides_line) {
                fields.problems.push_back(where + "a second sides: line ('" + value +
                                          "'); the one on line " + std::to_string(sides_line) +
                                          " counts");
                continue;
            }
            sides_line = line_number;
            fields.sides = parse_sides(value, where, fields.problems);
        }
    }
    const bool lockstep = fields.schedule == kLockstepSchedule;
    if (lockstep && !fields.first) {
        fields.problems.push_back(
            "schedule: lockstep without a first: line, so which side ran first in each round is "
            "unknown");
    } else if (lockstep && !fields.a_first_in_odd_rounds()) {
        fields.problems.push_back("line " + std::to_string(first_line) + ": first: '" +
                                  *fields.first + "' is not '" + std::string(fields.due_first()) +
                                  "', so which side ran first in each round is unknown");
    } else if (!lockstep && fields.schedule && fields.first) {
        fields.problems.push_back("line " + std::to_string(first_line) +
                                  ": a first: line for schedule '" + *fields.schedule +
                                  "', whose sides do not take turns");
    }
    if (!lockstep && fields.schedule && sides_line) {
        fields.problems.push_back("line " + std::to_string(sides_line) +
                                  ": a sides: line for schedule '" + *fields.schedule +
                                  "', which is not a ring");
        fields.sides.clear();
    }
    return fields;
}

}  // namespace kexbench::formats
