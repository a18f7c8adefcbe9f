// The console's lines, taken from standard output while a capture lives, for
// the tests that run the core in their own process.
#ifndef OSPRINE_TESTS_CONSOLE_CAPTURE_H
#define OSPRINE_TESTS_CONSOLE_CAPTURE_H

#include "console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace osprine_test {

class ConsoleCapture {
  public:
    // What is left when the capture ends: shown after all (a failure's text),
    // or dropped (what ending a run printed).
    enum class Rest { Shown, Dropped };

    explicit ConsoleCapture(Rest rest = Rest::Shown) : rest_(rest)
    {
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        FILE *file = tmpfile();
        file_ = dup(fileno(file));
        fclose(file);
        dup2(file_, STDOUT_FILENO);
    }
    ~ConsoleCapture()
    {
        const std::string rest = take();
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(file_);
        if (rest_ == Rest::Shown)
            fputs(rest.c_str(), stdout);
    }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // What was printed since the last take.
    std::string take() const
    {
        console_flush(gint64{5} * G_USEC_PER_SEC);
        fflush(stdout);
        std::string text;
        char buf[4096];
        lseek(file_, 0, SEEK_SET);
        for (ssize_t n; (n = read(file_, buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        if (ftruncate(file_, 0) != 0)
            ADD_FAILURE() << "cannot empty the console's capture";
        lseek(file_, 0, SEEK_SET);
        return text;
    }

  private:
    Rest rest_;
    int saved_ = -1, file_ = -1;
};

} // namespace osprine_test

#endif
