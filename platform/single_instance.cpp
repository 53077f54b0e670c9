#include "platform/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The marker is a Unix socket bound to a name in the abstract namespace: the
// name exists exactly as long as a process holds the socket open, the kernel
// takes it away when the process dies (also on SIGKILL), and binding is
// atomic, so of any number of simultaneous starts exactly one gets it.

namespace plat {
namespace {

socklen_t addressFor(const std::string &name, sockaddr_un &addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // Per user: the user id is part of the name.
    const std::string full = name + "." + std::to_string(getuid());
    const std::size_t n = std::min(full.size(), sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path + 1, full.data(), n); // sun_path[0] == 0: abstract
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

} // namespace

InstanceMarker::Claim InstanceMarker::claim(const std::string &name) {
    release();
    sockaddr_un addr;
    const socklen_t len = addressFor(name, addr);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Claim::Failed;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
        const bool taken = errno == EADDRINUSE;
        close(fd);
        return taken ? Claim::Taken : Claim::Failed;
    }
    fd_ = fd;
    return Claim::Created;
}

void InstanceMarker::release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

} // namespace plat
