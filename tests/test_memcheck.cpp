// One whole session under valgrind's memcheck: JOIN against a peer, a few
// taps, the window closed. No invalid access may happen, and no memory may be
// definitely lost from the program's own code.
#include "end_to_end.h"

#include <regex>
#include <sstream>
#include <sys/wait.h>

using namespace osprine_test;

namespace {

// The loss records of definitely lost blocks, each with its stack.
std::vector<std::string> definite_leaks(const std::string &log)
{
    std::vector<std::string> records;
    std::istringstream lines(log);
    std::string line, record;
    bool in_record = false;
    const std::regex blank("^==[0-9]+== *$");
    while (std::getline(lines, line)) {
        if (line.find("are definitely lost in loss record") != std::string::npos) {
            in_record = true;
            record.clear();
        }
        if (!in_record)
            continue;
        if (std::regex_match(line, blank)) {
            records.push_back(record);
            in_record = false;
        } else {
            record += line + "\n";
        }
    }
    return records;
}

// The toolkit libraries whose one-time allocations may stay behind: the same
// list that the leak sanitizer's suppressions name.
std::vector<std::string> toolkit_libraries()
{
    std::vector<std::string> names;
    std::istringstream lines(read_file(OSPRINE_LSAN_SUPPRESSIONS));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("leak:", 0) == 0)
            names.push_back(line.substr(5));
    return names;
}

// A block lost from the program's own code: allocated on a path through the
// program and through none of the toolkit libraries above.
bool from_project_code(const std::string &record)
{
    static const std::regex frame(
        "\\((interface|callbacks|support|main)\\.cpp:[0-9]+\\)|\\(in " OSPRINE_BINARY "\\)");
    for (const std::string &library : toolkit_libraries())
        if (record.find(library) != std::string::npos)
            return false;
    return std::regex_search(record, frame);
}

class Memcheck : public EndToEnd {
  protected:
    void SetUp() override
    {
        log_ = dir_.path() + "/memcheck.log";
        start({OSPRINE_VALGRIND, "--tool=memcheck", "--leak-check=full",
               "--show-leak-kinds=definite", "--num-callers=50", "--log-file=" + log_,
               OSPRINE_BINARY},
              120s);
    }
    std::string log_;
};

} // namespace

TEST_F(Memcheck, SessionHasNoInvalidAccessAndLeaksNothingOfItsOwn)
{
    Peer peer("127.0.8.40");
    join(peer);
    tap(peer, kA, 14);
    tap(peer, kL, 11);
    tap(peer, kB, 11);
    x_.click(kC.x, kC.y);
    x_.close_window();
    const int status = client_->wait_exit(120s);
    ASSERT_NE(status, -1) << "the program did not end with its window";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(stream(peer),
              "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_LEFTSIGNAL_STOPSIGNAL_DOWNSIGNAL_STOP");

    ASSERT_FALSE(toolkit_libraries().empty());
    const std::string log = read_file(log_);
    ASSERT_NE(log.find("LEAK SUMMARY"), std::string::npos) << "memcheck did not finish:\n" << log;
    for (const char *fault : {"Invalid read", "Invalid write", "Invalid free"})
        EXPECT_EQ(log.find(fault), std::string::npos) << log;
    for (const std::string &record : definite_leaks(log))
        EXPECT_FALSE(from_project_code(record)) << record;
}
