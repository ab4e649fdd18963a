#pragma once
// The system encoders that our tool starts: each in our own process group, dying with us,
// and reached by every signal that ends us, however many run at once.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace mavora::tool {

// From now on a signal that would end us (SIGTERM, SIGINT, SIGHUP, SIGQUIT) goes on to
// every child that runs; we then end when they have.
void forwardEndingSignals();
// The ending signal that came, or 0.
int endingSignal();

// Starts `arguments` (the program first) with its standard input, output and error on the
// given descriptors (-1: /dev/null for input, ours for output and error); -1 when it cannot
// start (said on our standard error). Every descriptor we hold is closed in the child, but
// `passed`, which become its descriptors 3, 4, ... in their order.
pid_t startChild(const std::vector<std::string>& arguments, int input, int output, int error,
                 const std::vector<int>& passed = {});

// Waits for a child: its exit status, 128 + the signal that ended it, or 127.
int finishChild(pid_t pid);

// Writes all of `text` to `fd`, as far as it takes it.
void writeText(int fd, std::string_view text);

// Sends `signalNumber` to every child that runs.
void signalChildren(int signalNumber);

} // namespace mavora::tool
