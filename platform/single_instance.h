#pragma once
// A named marker whose existence says that an instance of the program runs.
// It belongs to the current user, and it vanishes when the process that made
// it ends, however it ends.
#include <string>

namespace plat {

class InstanceMarker {
  public:
    enum class Claim {
        Created, // the marker is ours now
        Taken,   // another process holds it: an instance runs
        Failed,  // the system refused; nothing is known of other instances
    };
    // Tests for the marker and creates it in one atomic step.
    Claim claim(const std::string &name);
    // Takes the marker away (the process's end does the same).
    void release();
    ~InstanceMarker() { release(); }

  private:
    int fd_ = -1;
};

} // namespace plat
