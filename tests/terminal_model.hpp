// A model of one terminal line for tests that check what a user sees: plays the bytes a program
// writes (text, \r, \n and the erase ESC [ K) and keeps the finished lines and each erased state.
#pragma once

#include <string>
#include <vector>

// \r goes to the line's start, ESC [ K erases from the cursor to its end, \n ends the line.
// After each erase, what the line holds is recorded: what the user sees while a program runs.
struct TerminalModel {
    std::vector<std::string> lines;
    std::vector<std::string> shown_after_erase;
    std::string line;
    std::size_t cursor = 0;
    std::string unexpected;  // the first control byte or sequence the model does not know

    void play(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r') {
                cursor = 0;
            } else if (c == '\n') {
                lines.push_back(line);
                line.clear();
                cursor = 0;
            } else if (c == '\033' && bytes.compare(i, 3, "\033[K") == 0) {
                line.erase(cursor);
                shown_after_erase.push_back(line);
                i += 2;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                if (unexpected.empty()) unexpected = bytes.substr(i, 8);
            } else {
                if (cursor < line.size()) {
                    line[cursor] = c;
                } else {
                    line.push_back(c);
                }
                ++cursor;
            }
        }
    }
};
